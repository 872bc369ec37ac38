#include "db/firebird.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <set>

using namespace Firebird;

namespace fb {

namespace {

IMaster* master() {
    static IMaster* m = fb_get_master_interface();
    return m;
}

// A status wrapper that owns its status object.
struct Status {
    IStatus* raw = master()->getStatus();
    ThrowStatusWrapper w{raw};
    ~Status() { w.dispose(); }
};

std::vector<long> codesOf(const ISC_STATUS* v) {
    std::vector<long> codes;
    while (v && *v != isc_arg_end) {
        const ISC_STATUS kind = v[0];
        if (kind == isc_arg_gds) codes.push_back(static_cast<long>(v[1]));
        v += (kind == isc_arg_cstring) ? 3 : 2;
    }
    return codes;
}

[[noreturn]] void rethrow(const FbException& e) {
    char buf[4096];
    master()->getUtilInterface()->formatStatus(buf, sizeof buf, e.getStatus());
    const ISC_STATUS* v = e.getStatus()->getErrors();
    long long code = isc_sqlcode(v);
    throw Error(fromLatin1(buf), code, codesOf(v));
}

// Runs f, turning client-library failures into fb::Error.
template <class F>
auto guarded(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const FbException& e) {
        rethrow(e);
    }
}

constexpr unsigned kDialect = 3;

// The text of one output column of the fetched message.
std::optional<std::string> columnText(IMessageMetadata* m, ThrowStatusWrapper& st, unsigned i,
                                      const unsigned char* buf, IAttachment* att, ITransaction* tra) {
    if (*reinterpret_cast<const short*>(buf + m->getNullOffset(&st, i))) return std::nullopt;
    const unsigned char* p = buf + m->getOffset(&st, i);
    const unsigned type = m->getType(&st, i) & ~1u;
    if (type == SQL_VARYING) {
        const auto len = *reinterpret_cast<const unsigned short*>(p);
        return fromLatin1(std::string(reinterpret_cast<const char*>(p + 2), len));
    }
    if (type == SQL_TEXT) {
        return fromLatin1(std::string(reinterpret_cast<const char*>(p), m->getLength(&st, i)));
    }
    if (type == SQL_BLOB) {
        ISC_QUAD id;
        std::memcpy(&id, p, sizeof id);
        IBlob* blob = att->openBlob(&st, tra, &id, 0, nullptr);
        std::string out;
        char chunk[16384];
        for (;;) {
            unsigned got = 0;
            const int rc = blob->getSegment(&st, sizeof chunk, chunk, &got);
            if (rc == IStatus::RESULT_NO_DATA) break;
            out.append(chunk, got);
        }
        blob->close(&st);
        // Text blobs in UTF8 (XML) come back as UTF-8 already.
        if (m->getSubType(&st, i) == 1 && m->getCharSet(&st, i) != 4) return fromLatin1(out);
        return out;
    }
    return std::string();  // not reached: every other type is coerced to VARCHAR
}

Result runQuery(IAttachment* att, ITransaction* tra, const std::string& sql) {
    Status s;
    auto& st = s.w;
    return guarded([&] {
        Result r;
        const std::string wire = toLatin1(sql);
        IStatement* stmt = att->prepare(&st, tra, 0, wire.c_str(), kDialect, IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* out = stmt->getOutputMetadata(&st);
        const unsigned n = out->getCount(&st);
        // Let the server render every non-blob column as text.
        IMetadataBuilder* b = out->getBuilder(&st);
        for (unsigned i = 0; i < n; ++i) {
            r.columns.emplace_back(out->getAlias(&st, i));
            const unsigned t = out->getType(&st, i) & ~1u;
            if (t == SQL_BLOB) continue;
            unsigned len = 64;
            if (t == SQL_TEXT || t == SQL_VARYING) len = std::max(out->getLength(&st, i), 1u);
            b->setType(&st, i, SQL_VARYING + 1);
            b->setLength(&st, i, len);
            b->setScale(&st, i, 0);
            b->setSubType(&st, i, 0);
            if (t != SQL_TEXT && t != SQL_VARYING) b->setCharSet(&st, i, 0);
        }
        IMessageMetadata* meta = b->getMetadata(&st);
        b->release();
        out->release();
        std::vector<unsigned char> buf(meta->getMessageLength(&st));
        IResultSet* rs = stmt->openCursor(&st, tra, nullptr, nullptr, meta, 0);
        while (rs->fetchNext(&st, buf.data()) == IStatus::RESULT_OK) {
            Row row;
            for (unsigned i = 0; i < n; ++i) row.push_back(columnText(meta, st, i, buf.data(), att, tra));
            r.rows.push_back(std::move(row));
        }
        rs->close(&st);
        meta->release();
        stmt->free(&st);
        return r;
    });
}

void runStatement(IAttachment* att, ITransaction* tra, const std::string& sql) {
    Status s;
    guarded([&] {
        const std::string wire = toLatin1(sql);
        att->execute(&s.w, tra, 0, wire.c_str(), kDialect, nullptr, nullptr, nullptr, nullptr);
    });
}

}  // namespace

Error::Error(const std::string& message, long long sqlcode, std::vector<long> gdscodes)
    : std::runtime_error(message), sqlcode_(sqlcode), gdscodes_(std::move(gdscodes)) {}

bool Error::has(long gdscode) const {
    return std::find(gdscodes_.begin(), gdscodes_.end(), gdscode) != gdscodes_.end();
}

bool Error::systemTableWrite() const { return has(isc_protect_sys_tab); }
bool Error::nullsPresent() const { return has(isc_cannot_make_not_null); }
bool Error::lockWait() const {
    return has(isc_lock_timeout) || has(isc_lock_conflict) || has(isc_update_conflict) || has(isc_deadlock);
}
bool Error::cancelled() const { return has(isc_cancelled); }
bool Error::openedElsewhere() const { return has(isc_already_opened); }

namespace {
// The attachments cancelAll() reaches. An attachment leaves the set before it
// is detached, under the same lock, so a cancel never meets a freed handle.
std::mutex abertasMutex;
std::set<IAttachment*> abertas;

void registra(IAttachment* att) {
    std::lock_guard<std::mutex> g(abertasMutex);
    abertas.insert(att);
}
void esquece(IAttachment* att) {
    std::lock_guard<std::mutex> g(abertasMutex);
    abertas.erase(att);
}
}  // namespace

void startClient() {
    // The handlers come with the first attach, not with the dispatcher
    // (measured): an attach to no file at all sets them and fails at once.
    Params nenhum;
    nenhum.database.clear();
    try {
        Attachment::open(nenhum);
    } catch (const Error&) {
    }
}

void cancelAll() {
    std::lock_guard<std::mutex> g(abertasMutex);
    for (IAttachment* att : abertas) {
        Status s;
        try {
            att->cancelOperation(&s.w, fb_cancel_raise);
        } catch (const FbException&) {
            // nothing running there, or the connection is gone
        }
    }
}

// An empty name goes to the library as it is, which refuses it: with a host
// prefix the engine would take "host:" itself for a file name.
std::string Params::connectionString() const {
    return host.empty() || database.empty() ? database : host + ":" + database;
}

int Result::columnIndex(const std::string& column) const {
    for (size_t i = 0; i < columns.size(); ++i) {
        const auto& c = columns[i];
        if (c.size() == column.size() &&
            std::equal(c.begin(), c.end(), column.begin(),
                       [](char a, char b) { return std::toupper((unsigned char)a) == std::toupper((unsigned char)b); }))
            return static_cast<int>(i);
    }
    return -1;
}

std::optional<std::string> Result::first(const std::string& column) const {
    const int i = columnIndex(column);
    if (i < 0 || rows.empty()) return std::nullopt;
    return rows.front()[i];
}

struct Attachment::Impl {
    IAttachment* att = nullptr;
    int lockTimeout = -1;
    ~Impl() {
        if (!att) return;
        esquece(att);
        Status s;
        try {
            att->detach(&s.w);
        } catch (const FbException&) {
            att->release();  // the connection is gone; drop our handle
        }
    }
};

struct Transaction::Impl {
    IAttachment* att = nullptr;
    ITransaction* tra = nullptr;
};

Attachment::Attachment() = default;
Attachment::~Attachment() = default;
Attachment::Attachment(Attachment&&) noexcept = default;
Attachment& Attachment::operator=(Attachment&&) noexcept = default;

namespace {
IXpbBuilder* dpbFor(ThrowStatusWrapper& st, const Params& p) {
    IXpbBuilder* dpb = master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, toLatin1(p.user).c_str());
    if (!p.password.empty()) dpb->insertString(&st, isc_dpb_password, toLatin1(p.password).c_str());
    if (!p.charset.empty()) dpb->insertString(&st, isc_dpb_lc_ctype, p.charset.c_str());
    if (!p.processName.empty()) dpb->insertString(&st, isc_dpb_process_name, toLatin1(p.processName).c_str());
    return dpb;
}
}  // namespace

Attachment Attachment::open(const Params& p) {
    Status s;
    Attachment a;
    guarded([&] {
        IXpbBuilder* dpb = dpbFor(s.w, p);
        IProvider* prov = master()->getDispatcher();
        const std::string cs = toLatin1(p.connectionString());
        IAttachment* att = prov->attachDatabase(&s.w, cs.c_str(), dpb->getBufferLength(&s.w), dpb->getBuffer(&s.w));
        dpb->dispose();
        prov->release();
        a.impl_ = std::make_unique<Impl>();
        a.impl_->att = att;
        a.impl_->lockTimeout = p.lockTimeout;
        registra(att);
    });
    return a;
}

Attachment Attachment::create(const Params& p, const CreateOptions& o) {
    Status s;
    Attachment a;
    guarded([&] {
        IXpbBuilder* dpb = dpbFor(s.w, p);
        dpb->insertInt(&s.w, isc_dpb_page_size, o.pageSize);
        dpb->insertString(&s.w, isc_dpb_set_db_charset, o.defaultCharset.c_str());
        dpb->insertInt(&s.w, isc_dpb_sql_dialect, o.dialect);
        if (!o.forcedWrites) dpb->insertInt(&s.w, isc_dpb_force_write, 0);
        IProvider* prov = master()->getDispatcher();
        const std::string cs = toLatin1(p.connectionString());
        IAttachment* att = prov->createDatabase(&s.w, cs.c_str(), dpb->getBufferLength(&s.w), dpb->getBuffer(&s.w));
        dpb->dispose();
        prov->release();
        a.impl_ = std::make_unique<Impl>();
        a.impl_->att = att;
        a.impl_->lockTimeout = p.lockTimeout;
        registra(att);
    });
    return a;
}

void Attachment::setForcedWrites(const Params& p, bool on) {
    Status s;
    guarded([&] {
        IXpbBuilder* dpb = dpbFor(s.w, p);
        dpb->insertInt(&s.w, isc_dpb_force_write, on ? 1 : 0);
        IProvider* prov = master()->getDispatcher();
        const std::string cs = toLatin1(p.connectionString());
        IAttachment* att = prov->attachDatabase(&s.w, cs.c_str(), dpb->getBufferLength(&s.w), dpb->getBuffer(&s.w));
        dpb->dispose();
        prov->release();
        att->detach(&s.w);
    });
}

void Attachment::close() { impl_.reset(); }

void Attachment::dropDatabase() {
    if (!impl_) return;
    Status s;
    esquece(impl_->att);
    try {
        guarded([&] { impl_->att->dropDatabase(&s.w); });
    } catch (...) {
        registra(impl_->att);
        throw;
    }
    impl_->att = nullptr;
    impl_.reset();
}

static IAttachment* need(const std::unique_ptr<Attachment::Impl>& impl) {
    if (!impl) throw Error("Firebird: the connection is not open");
    return impl->att;
}

Transaction Attachment::begin() {
    IAttachment* att = need(impl_);
    Status s;
    Transaction t;
    guarded([&] {
        t.impl_ = std::make_unique<Transaction::Impl>();
        t.impl_->att = att;
        const int espera = impl_->lockTimeout;
        if (espera < 0) {
            t.impl_->tra = att->startTransaction(&s.w, 0, nullptr);
        } else {
            // The server's default (concurrency, write), with the wait bounded.
            std::vector<unsigned char> tpb = {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_write};
            if (espera == 0) {
                tpb.push_back(isc_tpb_nowait);
            } else {
                tpb.insert(tpb.end(), {isc_tpb_wait, isc_tpb_lock_timeout, 4});
                for (int i = 0; i < 4; ++i) tpb.push_back(static_cast<unsigned char>((espera >> (8 * i)) & 0xFF));
            }
            t.impl_->tra = att->startTransaction(&s.w, static_cast<unsigned>(tpb.size()), tpb.data());
        }
    });
    return t;
}

void Attachment::setLockTimeout(int seconds) {
    if (impl_) impl_->lockTimeout = seconds;
}

void Attachment::execute(const std::string& sql) {
    Transaction t = begin();
    t.execute(sql);  // the destructor rolls back when this throws
    t.commit();
}

Result Attachment::query(const std::string& sql) {
    Transaction t = begin();
    Result r = t.query(sql);
    t.commit();
    return r;
}

Transaction::Transaction() = default;
Transaction::~Transaction() {
    if (impl_) {
        try {
            rollback();
        } catch (const Error&) {
        }
    }
}
Transaction::Transaction(Transaction&&) noexcept = default;
Transaction& Transaction::operator=(Transaction&&) noexcept = default;

void Transaction::execute(const std::string& sql) {
    if (!impl_) throw Error("Firebird: no active transaction");
    runStatement(impl_->att, impl_->tra, sql);
}

Result Transaction::query(const std::string& sql) {
    if (!impl_) throw Error("Firebird: no active transaction");
    return runQuery(impl_->att, impl_->tra, sql);
}

void Transaction::commit() {
    if (!impl_) return;
    Status s;
    auto impl = std::move(impl_);
    try {
        impl->tra->commit(&s.w);
    } catch (const FbException& e) {
        try {
            impl->tra->rollback(&s.w);
        } catch (const FbException&) {
            impl->tra->release();
        }
        rethrow(e);
    }
}

void Transaction::rollback() {
    if (!impl_) return;
    Status s;
    auto impl = std::move(impl_);
    try {
        impl->tra->rollback(&s.w);
    } catch (const FbException& e) {
        impl->tra->release();
        rethrow(e);
    }
}

std::string toLatin1(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = utf8[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        int extra = (c >= 0xF0) ? 3 : (c >= 0xE0) ? 2 : (c >= 0xC0) ? 1 : 0;
        unsigned cp = c & (0x3F >> extra);
        bool ok = extra > 0;
        for (int k = 1; ok && k <= extra; ++k) {
            if (i + k >= utf8.size() || (static_cast<unsigned char>(utf8[i + k]) & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        if (!ok) {  // not UTF-8: take the byte as it is
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        out += cp <= 0xFF ? static_cast<char>(cp) : '?';
        i += extra + 1;
    }
    return out;
}

std::string fromLatin1(const std::string& latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (unsigned char c : latin1) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace fb
