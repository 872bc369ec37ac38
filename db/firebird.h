// A small RAII layer over the Firebird 3 client (OO API).
// Every statement runs in a transaction of its own that is committed when the
// statement completes, which is how the migration relies on the server
// behaving: what one statement created is visible to the next.
// Texts cross this layer as UTF-8; on the wire they are ISO8859_1, the
// character set of the attachment and of the database.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace fb {

// An error reported by the client library, carrying the server's message.
class Error : public std::runtime_error {
public:
    Error(const std::string& message, long long sqlcode = 0, std::vector<long> gdscodes = {}, int osError = 0,
          std::string ioOperation = {});
    long long sqlcode() const { return sqlcode_; }
    // The isc_* codes of the status vector, in order.
    const std::vector<long>& gdscodes() const { return gdscodes_; }
    bool has(long gdscode) const;
    // The server refused a write to one of its system tables.
    bool systemTableWrite() const;
    // NOT NULL refused because the table holds rows with nulls in the column.
    bool nullsPresent() const;
    // The operating system's error number in the status vector (0: none).
    // Through a server only a missing file (ENOENT) is known by number.
    int osError() const { return osError_; }
    // The server could not open the file because it does not exist (as
    // opposed to a folder it may not enter, a lock, a bad password...).
    bool fileMissing() const;
    // A lock held by another attachment: waited for until the limit, or a
    // conflict with a change committed meanwhile.
    bool lockWait() const;
    // The statement was cancelled (cancelAll).
    bool cancelled() const;
    // The embedded engine of another process holds the file.
    bool openedElsewhere() const;
    // The numeric arguments that came with the code `gdscode` (its first
    // occurrence), in order: what the message's placeholders say.
    std::vector<long> numeros(long gdscode) const;
    void numeros(long gdscode, std::vector<long> valores);

private:
    long long sqlcode_;
    std::vector<long> gdscodes_;
    int osError_;
    std::string ioOperation_;  // the operation named by an I/O error ("open", "open O_CREAT"...)
    std::vector<std::pair<long, std::vector<long>>> numeros_;
};

// Where and how to attach. `database` is what goes into the connection string
// after the host: an empty host means the embedded engine (plain file path).
struct Params {
    std::string host;      // "" (embedded) or e.g. "localhost"
    std::string database;  // file path
    std::string user = "SYSDBA";
    std::string password;
    std::string charset = "ISO8859_1";
    // Seconds a statement waits for a lock held by another attachment;
    // negative: without limit, 0: no wait.
    int lockTimeout = -1;
    std::string processName;  // what the server lists for this attachment; "" the program's path
    // The engine that opens the file ("Engine12": the provider of its on-disk
    // structure, see formato.h); "" the client's configured providers.
    std::string provedor;
    std::string connectionString() const;  // host:database or database
};

// The configuration an attachment or a service carries to reach its file
// through p.provedor (the isc_dpb_config / isc_spb_config text).
std::string configDoProvedor(const Params& p);

// Keeps in `erro` the numeric arguments of each code of a status vector.
void guardaNumeros(Error& erro, const std::intptr_t* status);

struct CreateOptions {
    int pageSize = 4096;
    std::string defaultCharset = "ISO8859_1";
    int dialect = 3;
    bool forcedWrites = true;  // off only while a database is built aside
};

// One row of a result: column texts, nullopt for NULL. Numbers come as the
// server renders them as text (e.g. "1.23400"), dates as "YYYY-MM-DD".
using Row = std::vector<std::optional<std::string>>;

struct Result {
    std::vector<std::string> columns;  // aliases, upper case as the server gives them
    std::vector<Row> rows;
    // Value of a column of the first row; nullopt when no row or NULL.
    std::optional<std::string> first(const std::string& column) const;
    int columnIndex(const std::string& column) const;  // -1 when absent (case-insensitive)
};

class Transaction;

// Hears what an attachment changed: every statement that is not a query, with
// the rows it touched, once its transaction is committed. A rolled-back
// transaction is never heard. Called on the thread that commits.
class Observador {
public:
    struct Comando {
        std::string sql;  // the text as the server received it (UTF-8 here)
        bool ddl = false;
        unsigned long long linhas = 0;  // rows inserted, updated or deleted
    };
    virtual ~Observador() = default;
    // The statements of one committed transaction, in the order they ran.
    virtual void confirmados(const std::vector<Comando>& transacao) = 0;
};

class Attachment {
public:
    Attachment();
    ~Attachment();
    Attachment(Attachment&&) noexcept;
    Attachment& operator=(Attachment&&) noexcept;
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    static Attachment open(const Params& p);
    // Creates the database file through a database parameter block, so the
    // path never becomes part of an SQL text.
    static Attachment create(const Params& p, const CreateOptions& o = {});

    // Attaches once to switch forced writes on or off, then detaches.
    static void setForcedWrites(const Params& p, bool on);

    bool isOpen() const { return impl_ != nullptr; }
    void close();         // detaches; no error when already closed
    void dropDatabase();  // drops the attached database (closes it)

    // Runs one statement in its own transaction and commits it.
    void execute(const std::string& sql);
    // Runs one query in its own transaction and fetches every row.
    Result query(const std::string& sql);
    // The plan the server chose for a statement, prepared and not run
    // ("PLAN (T NATURAL)" lines, subqueries first).
    std::string plan(const std::string& sql);

    // Explicit transactions, for the script runner's one schema transaction.
    Transaction begin();
    // A read-only snapshot that waits for nothing: whatever runs in it can
    // change no row and no metadata (the server refuses any write).
    Transaction beginReadOnly();

    // The lock wait of the transactions begun from now on (see Params::lockTimeout).
    void setLockTimeout(int seconds);

    // Who hears the changes of the transactions begun from now on (nullptr: nobody).
    void observa(Observador* o);

    struct Impl;
    Impl* impl() const { return impl_.get(); }

private:
    std::unique_ptr<Impl> impl_;
};

class Transaction {
public:
    Transaction();
    ~Transaction();  // rolls back when still active
    Transaction(Transaction&&) noexcept;
    Transaction& operator=(Transaction&&) noexcept;

    bool active() const { return impl_ != nullptr; }
    void execute(const std::string& sql);
    Result query(const std::string& sql);
    void commit();
    void rollback();

    struct Impl;

private:
    friend class Attachment;
    std::unique_ptr<Impl> impl_;
};

// How an attach through a server is waited for. By default the calling
// thread waits for the library, which gives up on a server that accepted the
// connection and never answers only after its own timeout (minutes). A front
// end that must tell the user meanwhile installs its own way: it is given
// the attach to run, runs it as it likes and lets its error through.
using EsperaDeConexao = std::function<void(const Params&, const std::function<void()>& conecta)>;
// Installs `nova` (empty: the default) and returns the one it replaces.
EsperaDeConexao trocaEsperaDeConexao(EsperaDeConexao nova);

// Cancels what every open attachment of this process is running (the
// statement fails with cancelled()). Safe from any thread; not from a signal handler.
void cancelAll();

// Starts the client library now. On its first attach the library
// sets SIGINT and SIGTERM handlers of its own that shut every connection
// down under the program's feet: a program with its own handlers sets them
// after this.
void startClient();

// Whether the client library can load the embedded engine (an EngineNN
// provider of its configured Providers: Engine12 for Firebird 3, Engine13 for 4). Without it, an attach without a host
// falls through to the loopback provider, that is to a server.
bool embeddedEngineAvailable();

// UTF-8 <-> ISO8859_1 (characters outside Latin-1 become '?').
std::string toLatin1(const std::string& utf8);
std::string fromLatin1(const std::string& latin1);
bool isUtf8(const std::string& s);

}  // namespace fb
