"""Triggers that hand out record numbers and keys on insert, and three small
rules of the host tables (COBRANCA_BU0, CTLANCAM_BU0, NF_SERVICO_AI0).

Record numbers (SR_RECNO) come from the generator named like the table, keys
from GEN_<table>_ID, unless a table below says otherwise.
"""

# --- record numbers ---------------------------------------------------------

# SR_RECNO null or 0 draws a number, then the code column follows SR_RECNO.
SR_COPY = [
    ("CEDENTE", "CODIGO"), ("CFCAIXA", "COD_LANC"), ("CONFECF", "CONTROLE"),
    ("CTCHAVES", "COD_LANC"), ("CTHISTOR", "CODIGO_HIS"), ("CTLANCAM", "CODIGO_LC"),
    ("CTPART", "CODIGO_PAR"), ("CXHIST", "CODIGOHIST"), ("CXLANC", "CODIGOLC"),
    ("DADOSSIS", "CODIGO"), ("ECF01", "CONTROLE"), ("ECFBARRA", "CODIGO"),
    ("FORNECED", "CODIGO_FOR"), ("LFAPICM", "CODIGO_LAN"), ("LFAPIPI", "CODIGO_LAN"),
    ("LFDAPIC", "CODIGO"), ("LFDUPLIC", "CODIGO_DUP"), ("LFENTRA", "CODIGO_ENT"),
    ("LFGNRE", "CODIGO_GNR"), ("LFIMPFIS", "CODIGO_IMP"), ("LFINVT", "CODIGO_INV"),
    ("LFPROEST", "CODIGO_PRO"), ("LFREG54", "CODPRO_LAN"), ("LFSAIDA", "CODIGO_SAI"),
    ("LFSAIR71", "NO_REG"), ("MOVIM", "CODIGO_MOV"), ("NFFAT", "CODIGO_FAT"),
    ("PESAGEM", "CODIGO"), ("SCOTACAO", "COD_COT"), ("SCOTFOR", "CODIGO_FOR"),
    ("SDADECF", "CODIGO"), ("SIAPLI", "CODIGO_APL"), ("SIBAN01", "CODIGO_BAN"),
    ("SICRTC", "NO_REG"), ("SICRTMAN", "NO_REG"), ("SIESTBAN", "CODIGO_BAN"),
    ("SIESTCPG", "CODIGO_CPG"), ("SIESTEST", "CODIGO_EST"), ("SIESTOBS", "CODIGO_OBS"),
    ("SIESTORC", "CODIGO_ORC"), ("SIESTROT", "CODIGO_ROT"), ("SIESTRPA", "CODIGO_RPA"),
    ("SIESTTP", "CONTROLE"), ("SIESTTRA", "CODIGO_TRA"), ("SIFABRI", "CODIGO_FAB"),
    ("SIFATGER", "CODIGO_FAT"), ("SIFITORV", "CODIGO_FIS"), ("SIFORCAD", "CODIGO_FOR"),
    ("SIGRUEMP", "CODIGO_EMP"), ("SIITNFS2", "CODIGO_IT2"), ("SIITOVEN", "CODIGO_IT"),
    ("SILOTE", "CODIGO"), ("SIMAPA", "CODIGO_MAP"), ("SIMOTOR", "CODIGO_MOT"),
    ("SIMOVCHQ", "CODIGO_CHQ"), ("SINATOP", "CODIGO_NOP"), ("SINF", "NO_REG"),
    ("SINFD", "CODIGO_NF"), ("SINFD1", "CODIGO_NF"), ("SINFENT2", "CODIGO_NF"),
    ("SINFSER2", "CODIGO_NF2"), ("SINFU1", "NO_REG"), ("SINFUM", "NO_REG"),
    ("SIOPRODU", "CODIGO_OPD"), ("SIPEDCOM", "CODIGO_PED"), ("SIPGMOV", "CODIGO_PG"),
    ("SIPROCOT", "COD_COT"), ("SIPVENDA", "CODIGO_PVE"), ("SIRBDOC", "CODIGO_DOC"),
    ("SIRBMOV", "CODIGO_RB"), ("SIROTVEN", "NO_REG"), ("SITPDOC", "CODIGO_TDC"),
    ("SIUSER", "COD_LANC"), ("VEICULO", "CODIGO"), ("VENDEDOR", "CODIGO_VEN"),
]

# SR_RECNO null or 0 draws a number.
SR_NULL_OR_ZERO = [
    "COBGER", "COBRANCA", "CTDEMOST", "CTFILIAL", "CXCONTAS", "ICCHAVES", "ITEM",
    "ITEM_SALDO", "LFCODCFO", "LFCODFIS", "LFREGECF", "NFELOG", "NFEXML", "NUMEROCR",
    "NUMERONF", "SICADTP", "SICEP", "SICHATEF", "SICHAVES", "SIESTPRO", "SIESTUNI", "SIETIQ",
    "SIEXCITM", "SIFATURA", "SIFORMPR", "SIGRUPO", "SIITPCOM", "SIITPVEN", "SINFEREG",
    "SINUMDUP", "SIPNFU1", "SIPNFUM", "SIPOPROD", "SIPROADQ", "SIPRONFE", "SIPRONFS",
    "SITPGER", "SPCOTFOR", "SUSUACE", "SUSUARIO", "TIPOMOV",
]

# Only a null SR_RECNO draws a number; 0 stays.
SR_NULL = [
    "CTCONTG", "CTLANG", "DADOS", "ECF02", "ECF03", "ECF04", "ECF05", "ECF06", "ECF07",
    "ECF08", "ECF09", "ECF10", "ECFMOVIM", "LFAPICUF", "LFCIAP", "LFMOVCIAP", "NFEINUTILIZA",
    "SCARTAS", "SECTSPED", "SICHEQUE", "SIFPROD", "SILOG", "SITITULA", "SITRACOM", "TBCNAE",
]

# Triggers not called <table>_SR, or drawing from another generator.
SR_NAMED = {
    "CEDENTE": ("CEDENTE_BI0", "CEDENTE"),
    "DADOSSIS": ("DADOSSIS_BI0", "DADOSSIS"),
    "SDADECF": ("SDADECF_BI0", "SDADECF"),
    "SIESTUNI": ("SIESTUNI_BI0", "SIESTUNI"),
    "ITEM_SALDO": ("ITEM_SALDO_BI0", "ITEM_SALDO"),
    "SIMOTOR": ("SIMOTOR_BI0", "SIMOTOR_GEN"),
    "NFELOG": ("NFELOG_BI", "GEN_NFELOG_ID"),
    "NFEXML": ("NFEXML_BI", "GEN_NFEXML_ID"),
    "NFEINUTILIZA": ("NFEINUTILIZA_BI", "GEN_NFEINUTILIZA_ID"),
}

# The copy of the code column was switched off by commenting it out.
SR_COPY_COMMENTED = {"SICADTP": "CODIGO_TP", "SIESTPRO": "CODIGO_PRO"}

# --- keys -------------------------------------------------------------------

# A null key draws the next value.
KEY_NULL = [
    ("AGENDA", "COD_AGEN"), ("ATEND_CATEGORIA", "CODIGO"), ("ATEND_FUNCIONARIO", "CODIGO"),
    ("ATEND_SERVICO", "CODIGO"), ("LOG_PNEU", "COD_LOG"), ("NUCLEOS", "COD_NUCLEO"),
    ("OP_ACESSORIOS", "COD_ACES"), ("OP_ACESXMED", "COD_ACESXMED"),
    ("OP_APLICOLA", "COD_APLICOLA"), ("OP_APLIC_LIG", "COD_LIG"),
    ("OP_APLIMANC", "COD_APLIMANC"), ("OP_AUTOCLAVE", "COD_AUTOCLAVE"),
    ("OP_CADPNEU", "COD_PNEU"), ("OP_COBERTURA", "COD_COB"), ("OP_DANO", "COD_DANO"),
    ("OP_DEFEXAMEINTER", "COD_DEFEITO"), ("OP_DESENHO", "COD_DESENHO"),
    ("OP_EMISETQ", "COD_ETIQ"), ("OP_ENCAUTCLA", "COD_ENC"), ("OP_ENCAUTO_T", "COD_ENCT"),
    ("OP_ENTPNEU", "COD_ENTRADA"), ("OP_ESCARE", "COD_ESCARE"), ("OP_EXAMFIM", "COD_EXAM"),
    ("OP_EXAMINI", "COD_EXAM"), ("OP_EXAMINT1", "COD_EXAM"), ("OP_EXAMINT2", "COD_EXAM"),
    ("OP_EXAMINT3", "COD_EXAM"), ("OP_EXTRUS", "COD_EXT"), ("OP_FABRICANTE", "COD_FABRIC"),
    ("OP_INIAUTO", "COD_INI"), ("OP_LOGCAN", "COD_LOG"), ("OP_MAQRASPA", "COD_MAQ"),
    ("OP_MEDIDA", "COD_MEDIDA"), ("OP_MODELO", "COD_MODELO"), ("OP_MONTAVULCA", "COD_MONTA"),
    ("OP_MOVIMCF", "COD_MOV"), ("OP_NCONF", "COD_NCONF"), ("OP_OBSESCAREACAO", "COD_OBS"),
    ("OP_OBSEXAMEINI", "COD_OBS"), ("OP_OPERACOES_REP", "COD_OPER_REP"),
    ("OP_PREMATER", "COD_PREMATER"), ("OP_PREMOLD", "COD_PREMOLD"),
    ("OP_PREPBANDA", "COD_PREPBANDA"), ("OP_PREPMANC", "COD_PREPMANC"),
    ("OP_PREXMED", "COD_PREXMED"), ("OP_RASPA", "COD_RASPA"), ("OP_RECEXAMINI", "COD_EXAM"),
    ("OP_ROLETADEIRA", "COD_ROLET"), ("OP_TPACESSORIO", "COD_TPACES"),
    ("OP_TPBORRA", "COD_BORRA"), ("OP_TPPNEU", "COD_TP"), ("OP_VULCA", "COD_VULCA"),
]

# A null or 0 key draws the next value.
KEY_NULL_OR_ZERO = [
    ("ATEND_MOVIMENTO", "CODIGO"), ("NF_SERVICO", "CODIGO"), ("NOTASENV", "CODIGO_REG"),
    ("SEREL", "CODIGO"),
]

# table: (trigger, generator) where the names differ from <table>_BI and GEN_<table>_ID.
KEY_NAMED = {
    "ATEND_CATEGORIA": ("ATEND_CATEGORIA_BI", "ATEND_CATEGORIA_GEN"),
    "ATEND_SERVICO": ("ATEND_SERVICO_BI", "ATEND_SERVICO_GEN"),
    "ATEND_FUNCIONARIO": ("COD_FUNCIONARIO_BI", "COD_FUNCIONARIO__GEN"),
    "ATEND_MOVIMENTO": ("ATEND_MOVIMENTO_BI", "GEN_ATEND_MOV"),
    "NF_SERVICO": ("NF_SERVICO_BI", "GEN_NF_SERVICO"),
    "NOTASENV": ("NOTASENV_BI", "NOTASENV"),
    "SEREL": ("SEREL_BI0", "SEREL_GEN"),
}

# Left switched off: inserts into these tables bring their own key.
KEY_INACTIVE = {"OP_APLIC_LIG", "OP_COBERTURA"}


def trigger(name, table, event, body, active=True, declare=()):
    head = [
        f"/* Trigger: {name} */",
        f"CREATE TRIGGER {name} FOR {table}",
        f"{'ACTIVE' if active else 'INACTIVE'} {event} POSITION 0",
        "AS",
    ]
    return "\n".join(head + list(declare) + ["begin"] + body + ["end", "^"])


def sr_draw(gen, with_zero):
    test = "((new.sr_recno is null) or (new.sr_recno = 0))" if with_zero else "(new.sr_recno is null)"
    return [f"  if {test} then", f"    new.sr_recno = gen_id( {gen}, 1);"]


def record_number_triggers():
    out = []
    kinds = [(t, c, True) for t, c in SR_COPY]
    kinds += [(t, None, True) for t in SR_NULL_OR_ZERO]
    kinds += [(t, None, False) for t in SR_NULL]
    for table, code, with_zero in kinds:
        name, gen = SR_NAMED.get(table, (table + "_SR", table))
        body = sr_draw(gen, with_zero)
        if code:
            col = code.lower()
            body += [f"  if (new.{col} <> new.sr_recno) then", f"    new.{col} = new.sr_recno;"]
        if table in SR_COPY_COMMENTED:
            col = SR_COPY_COMMENTED[table].lower()
            body += [f"--  if (new.{col} <> new.sr_recno) then", f"--    new.{col} = new.sr_recno;"]
        out.append(trigger(name, table, "BEFORE INSERT", body))

    # The client code wins over a record number that came with the row.
    out.append(trigger("CLIENTES_SR", "CLIENTES", "BEFORE INSERT", [
        "  if (new.codigo_cli <> new.sr_recno) then",
        "    new.sr_recno = new.codigo_cli;",
    ] + sr_draw("CLIENTES", True)))

    # Analytic accounts always get a fresh reduced code.
    out.append(trigger("CTCONTAS_SR", "CTCONTAS", "BEFORE INSERT", sr_draw("CTCONTAS", True) + [
        "  if (NEW.tipo_ct IN ('A')) then",
        "    new.codredu_ct = gen_id( COD_CT_REDUZIDO, 1);",
    ]))

    # Second numbering trigger of NFEINUTILIZA; its key always follows SR_RECNO.
    out.append(trigger("NFEINUTILIZA_BI0", "NFEINUTILIZA", "BEFORE INSERT",
                       sr_draw("NFEINUTILIZA_ID", False) + ["  new.cod_lanc = new.sr_recno;"]))
    return out


def key_triggers():
    out = []
    kinds = [(t, c, False) for t, c in KEY_NULL] + [(t, c, True) for t, c in KEY_NULL_OR_ZERO]
    for table, col, with_zero in kinds:
        name, gen = KEY_NAMED.get(table, (table + "_BI", "GEN_" + table + "_ID"))
        col = col.lower()
        test = f"((new.{col} is null) or (new.{col} = 0))" if with_zero else f"(new.{col} is null)"
        body = [f"  if {test} then", f"    new.{col} = gen_id({gen.lower()},1);"]
        out.append(trigger(name, table, "BEFORE INSERT", body, active=table not in KEY_INACTIVE))
    return out


def host_rules():
    return [
        trigger("COBRANCA_BU0", "COBRANCA", "BEFORE UPDATE", [
            "  if ((new.nosso_nume is not null) and (new.nosso_nume <> old.nosso_nume)) then",
            "  begin",
            "    select count(*) from cobranca",
            "    where nosso_nume = new.nosso_nume",
            "    into :qtde;",
            "    if (qtde > 0) then",
            "      exception duplicnossnum;",
            "  end",
        ], declare=["declare variable qtde integer;"]),
        trigger("CTLANCAM_BU0", "CTLANCAM", "BEFORE UPDATE", [
            "  if (new.sr_recno <> new.codigo_lc) then",
            "    new.sr_recno = new.codigo_lc;",
        ]),
        trigger("NF_SERVICO_AI0", "NF_SERVICO", "AFTER INSERT", [
            "  /* Trigger text */",
        ]),
    ]


def text():
    return "\n\n".join(record_number_triggers() + key_triggers() + host_rules()) + "\n"


if __name__ == "__main__":
    print(text(), end="")
