/* View: OP_CADPNEU_COMPLETO */
CREATE VIEW OP_CADPNEU_COMPLETO(
    COD_PNEU,
    COD_ENTRADA,
    NUMCOLETA,
    NUMPNEU,
    COD_PROCESSO,
    DESC_PROCESSO,
    FLUXO_PROCESSO,
    COD_FABRICANTE,
    NOME_FABRIC,
    COD_MEDIDA,
    DESC_MEDIDA,
    NUMARO,
    PESOSAIDA,
    NUMLONAS,
    PERIMPNEU,
    COD_TPPNEU,
    COD_MODELO,
    DESC_MODELO,
    COD_DESENHO,
    COD_TPBORRA,
    DESC_DESENHO,
    COD_FORBORRA,
    DESCRICAO,
    NUMRECAPE,
    OBSPNEU,
    PNEURECLAMACAO,
    GARANTIATOTAL,
    OPERACAO,
    PREVENTREGA,
    REPROCESSO,
    COD_OBS1,
    DESC_OBS,
    COD_OBS2,
    DESC_OBS1,
    COD_OBS3,
    DESC_OBS2,
    EXP_SAI,
    EXP_ENT,
    VR_SERV,
    COD_PREMOLD,
    NO_NF,
    DTPRO_FIC)
AS
SELECT p.cod_pneu, p.cod_entrada, p.numcoleta, p.numpneu,
       p.cod_processo, pr.desc_processo, pr.fluxo_processo, p.cod_fabricante,
       fa.nome_fabric, p.cod_medida, m.desc_medida, m.numaro,
       m.pesosaida, m.numlonas, m.perimpneu, m.cod_tppneu,
       p.cod_modelo, mo.desc_modelo, p.cod_desenho, p.cod_tpborra,
       d.desc_desenho, p.cod_forborra, f.descricao, p.numrecape,
       p.obspneu, p.pneureclamacao, p.garantiatotal, p.operacao,
       p.preventrega, p.reprocesso, p.cod_obs1, o1.desc_obs,
       p.cod_obs2, o3.desc_obs, p.cod_obs3, o2.desc_obs,
       p.exp_sai, p.exp_ent, p.vr_serv, p.cod_premold,
       p.no_nf, p.dtpro_fic
FROM op_cadpneu p
   INNER JOIN op_desenho d ON (d.cod_desenho = p.cod_desenho)
   INNER JOIN op_fabricante fa ON (fa.cod_fabric = p.cod_fabricante)
   INNER JOIN op_fornecedmp f ON (f.cod_fornecedmp = p.cod_forborra)
   INNER JOIN op_medida m ON (m.cod_medida = p.cod_medida)
   INNER JOIN op_modelo mo ON (mo.cod_modelo = p.cod_modelo)
   INNER JOIN op_processo pr ON (p.cod_processo = pr.cod_processo)
   LEFT JOIN op_premold pm ON (pm.cod_premold = p.cod_premold)
   LEFT JOIN op_obsexameini o1 ON (o1.cod_obs = p.cod_obs1)
   LEFT JOIN op_obsexameini o2 ON (o2.cod_obs = p.cod_obs2)
   LEFT JOIN op_obsexameini o3 ON (o3.cod_obs = p.cod_obs3)
;
