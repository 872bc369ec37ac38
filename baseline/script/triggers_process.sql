/* Trigger: OP_RASPA_AI0 */
CREATE TRIGGER OP_RASPA_AI0 FOR OP_RASPA
ACTIVE AFTER INSERT POSITION 0
AS
begin
  update op_cadpneu c set cod_premold = new.cod_premold where c.cod_pneu = new.cod_pneu;
end
^

/* Trigger: OP_RASPA_AU0 */
CREATE TRIGGER OP_RASPA_AU0 FOR OP_RASPA
ACTIVE AFTER UPDATE POSITION 0
AS
begin
  update op_cadpneu c set cod_premold = new.cod_premold where c.cod_pneu = new.cod_pneu;
end
^

/* Trigger: OP_ESCARE_AI0 */
CREATE TRIGGER OP_ESCARE_AI0 FOR OP_ESCARE
ACTIVE AFTER INSERT POSITION 0
AS
begin
  if ((NEW.cod_sitpneu=1)OR(NEW.cod_sitpneu=3)) then
  begin
    insert into op_prepmanc (cod_pneu, reprocesso, qtd_manc, aprovado, cod_usuario, data, hora,
                             nome_usuario, alterado, utiliza)
    values (new.cod_pneu, new.reprocesso, 0, 1, new.cod_usuario, new.data, new.hora,
            new.nome_usuario, 'N', 'N');
    insert into op_aplimanc (cod_pneu, reprocesso, cod_usuario, data, hora, nome_usuario,
                             alterado, utiliza)
    values (new.cod_pneu, new.reprocesso, new.cod_usuario, new.data, new.hora, new.nome_usuario,
            'N', 'N');
    update op_cadpneu set operacao=190 where cod_pneu=new.cod_pneu;
    update op_operacoes_rep set realizada = 'S'
    where (cod_pneu=new.cod_pneu and reprocesso=new.reprocesso and oper_rep in (180,190));
  end
end
^

/* Trigger: OP_INIAUTO_AI0 */
CREATE TRIGGER OP_INIAUTO_AI0 FOR OP_INIAUTO
ACTIVE AFTER INSERT POSITION 0
AS
begin
  update op_vulca set iniciado=new.cod_ini where cod_auto=new.cod_auto and iniciado is null;
end
^

/* Trigger: OP_ENCAUTO_T_AI0 */
CREATE TRIGGER OP_ENCAUTO_T_AI0 FOR OP_ENCAUTO_T
ACTIVE AFTER INSERT POSITION 0
AS
begin
  UPDATE OP_ENCAUTO_T SET COD_INI =
    (SELECT MAX(COD_INI)COD_INI FROM op_iniauto WHERE  cod_auto=NEW.cod_auto)
  WHERE COD_ENCT = NEW.COD_ENCT;
  UPDATE OP_CADPNEU SET OPERACAO='320'
  WHERE COD_PNEU IN (SELECT V.COD_PNEU FROM OP_VULCA V
                     WHERE V.COD_AUTO = NEW.COD_AUTO AND V.ENCERRADO='N');
  insert into op_encautcla ( cod_pneu, reprocesso, cod_auto, cod_usuario, data, hora, nome_usuario, cod_enct)
  select v.cod_pneu, v.reprocesso, v.cod_auto, new.cod_usuario, new.data, new.hora,
         new.nome_usuario, new.cod_enct
  from op_vulca v
  where v.cod_auto = new.cod_auto and v.encerrado = 'N';
  UPDATE OP_VULCA SET ENCERRADO='S' WHERE   cod_auto=NEW.cod_auto;
end
^

/* Trigger: OP_MONTAVULCA_AI0 */
CREATE TRIGGER OP_MONTAVULCA_AI0 FOR OP_MONTAVULCA
ACTIVE AFTER INSERT POSITION 0
AS
begin
  if (new.numenv is not null) then
    update op_acessorios set NUMPASATUAL=NUMPASATUAL+1 where cod_aces =new.numenv;
  if (new.numiner is not null) then
    update op_acessorios set NUMPASATUAL=NUMPASATUAL+1 where cod_aces =new.numiner;
  if (new.numsaco is not null) then
    update op_acessorios set NUMPASATUAL=NUMPASATUAL+1 where cod_aces =new.numsaco;
  if (new.numpro is not null) then
    update op_acessorios set NUMPASATUAL=NUMPASATUAL+1 where cod_aces =new.numpro;
end
^

/* Trigger: OP_MONTAVULCA_AU0 */
CREATE TRIGGER OP_MONTAVULCA_AU0 FOR OP_MONTAVULCA
ACTIVE AFTER UPDATE POSITION 0
AS
begin
  /* give back the uses of the old accessories */
  if (old.numenv is not null) then
    update op_acessorios set NUMPASATUAL=NUMPASATUAL-1 where cod_aces =old.numenv;
  if (old.numiner is not null) then
    update op_acessorios set NUMPASATUAL=NUMPASATUAL-1 where cod_aces =old.numiner;
  if (old.numsaco is not null) then
    update op_acessorios set NUMPASATUAL=NUMPASATUAL-1 where cod_aces =old.numsaco;
  if (old.numpro is not null) then
    update op_acessorios set NUMPASATUAL=NUMPASATUAL-1 where cod_aces =old.numpro;
  /* count the new ones */
  if (new.numenv is not null) then
    update op_acessorios set NUMPASATUAL=NUMPASATUAL+1 where cod_aces =new.numenv;
  if (new.numiner is not null) then
    update op_acessorios set NUMPASATUAL=NUMPASATUAL+1 where cod_aces =new.numiner;
  if (new.numsaco is not null) then
    update op_acessorios set NUMPASATUAL=NUMPASATUAL+1 where cod_aces =new.numsaco;
  if (new.numpro is not null) then
    update op_acessorios set NUMPASATUAL=NUMPASATUAL+1 where cod_aces =new.numpro;
end
^

/* Trigger: OP_MONTAVULCA_BD0 */
CREATE TRIGGER OP_MONTAVULCA_BD0 FOR OP_MONTAVULCA
ACTIVE BEFORE DELETE POSITION 0
AS
begin
  if (old.numenv is not null) then
    update op_acessorios set NUMPASATUAL=NUMPASATUAL-1 where cod_aces =old.numenv;
  if (old.numiner is not null) then
    update op_acessorios set NUMPASATUAL=NUMPASATUAL-1 where cod_aces =old.numiner;
  if (old.numsaco is not null) then
    update op_acessorios set NUMPASATUAL=NUMPASATUAL-1 where cod_aces =old.numsaco;
  if (old.numpro is not null) then
    update op_acessorios set NUMPASATUAL=NUMPASATUAL-1 where cod_aces =old.numpro;
end
^

/* Trigger: OP_COBERTURA_AI0 */
CREATE TRIGGER OP_COBERTURA_AI0 FOR OP_COBERTURA
INACTIVE AFTER INSERT POSITION 0
AS
declare variable coditempremold varchar(14);
declare variable qtdpremold decimal(18,4);
declare variable custmediopremold decimal(18,4);
declare variable coditemligacao varchar(14);
declare variable qtdligacao decimal(18,4);
declare variable custmedioligacao decimal(18,4);
begin
  select p.cod_prod, COMPBANDA * pesobanda*PERIMETRO, sp.custmedio,
         a.cod_item, a.pesometro * r.perimetro, sl.custmedio
  from op_raspa r
  inner join op_premold    p  on p.cod_premold = r.cod_premold
  inner join item_saldo    sp on sp.item       = p.cod_prod
  inner join op_acessorios a  on a.cod_aces    = new.cod_ligacao
  inner join item_saldo    sl on sl.item       = a.cod_item
  where r.cod_pneu = new.cod_pneu and r.reprocesso = new.reprocesso
  into :coditempremold, :qtdpremold, :custmediopremold,
       :coditemligacao, :qtdligacao, :custmedioligacao;
  if (coditempremold is not null) then
  begin
    insert into op_movimcf (coditem_mov, qtd, custmedio, cod_pneu, cod_operacao, reg_operacao,
                            efetuado, data, hora)
    values (:coditempremold, :qtdpremold, coalesce(:custmediopremold, 0), new.cod_pneu, 270,
            new.cod_cob, 'N', current_date, current_time);
    insert into op_movimcf (coditem_mov, qtd, custmedio, cod_pneu, cod_operacao, reg_operacao,
                            efetuado, data, hora)
    values (:coditemligacao, :qtdligacao, coalesce(:custmedioligacao, 0), new.cod_pneu, 270,
            new.cod_cob, 'N', current_date, current_time);
  end
end
^

/* Trigger: OP_COBERTURA_AU0 */
CREATE TRIGGER OP_COBERTURA_AU0 FOR OP_COBERTURA
INACTIVE AFTER UPDATE POSITION 0
AS
declare variable coditmpreant varchar(14);
declare variable qtdpreant decimal(18,4);
declare variable coditmligant varchar(14);
declare variable qtdligant decimal(18,4);
declare variable coditmprenovo varchar(14);
declare variable qtdprenovo decimal(18,4);
declare variable coditmlignovo varchar(14);
declare variable qtdlignovo decimal(18,4);
begin
  select p.cod_prod, COMPBANDA * pesobanda*PERIMETRO, a.cod_item, a.pesometro * r.perimetro
  from op_raspa r
  inner join op_premold    p  on p.cod_premold = r.cod_premold
  inner join item_saldo    sp on sp.item       = p.cod_prod
  inner join op_acessorios a  on a.cod_aces    = new.cod_ligacao
  inner join item_saldo    sl on sl.item       = a.cod_item
  where r.cod_pneu = new.cod_pneu and r.reprocesso = new.reprocesso
  into :coditmprenovo, :qtdprenovo, :coditmlignovo, :qtdlignovo;
  select p.cod_prod, COMPBANDA * pesobanda*PERIMETRO, a.cod_item, a.pesometro * r.perimetro
  from op_raspa r
  inner join op_premold    p  on p.cod_premold = r.cod_premold
  inner join item_saldo    sp on sp.item       = p.cod_prod
  inner join op_acessorios a  on a.cod_aces    = old.cod_ligacao
  inner join item_saldo    sl on sl.item       = a.cod_item
  where r.cod_pneu = old.cod_pneu and r.reprocesso = old.reprocesso
  into :coditmpreant, :qtdpreant, :coditmligant, :qtdligant;
  if ((coditmpreant <> coditmprenovo) or (qtdpreant <> qtdprenovo)) then
    update op_movimcf set qtd = :qtdprenovo, coditem_mov = :coditmprenovo
    where cod_pneu = new.cod_pneu and cod_operacao = 270 and coditem_mov = :coditmpreant;
  if ((coditmligant <> coditmlignovo) or (qtdligant <> qtdlignovo)) then
    update op_movimcf set qtd = :qtdlignovo, coditem_mov = :coditmlignovo
    where cod_pneu = new.cod_pneu and cod_operacao = 270 and coditem_mov = :coditmligant;
end
^

/* Trigger: OP_COBERTURA_BD0 */
CREATE TRIGGER OP_COBERTURA_BD0 FOR OP_COBERTURA
INACTIVE BEFORE DELETE POSITION 0
AS
begin
  delete from op_movimcf where cod_operacao = 270 and reg_operacao = old.cod_cob;
end
^

/* Trigger: OP_APLIMANC_AI0 */
CREATE TRIGGER OP_APLIMANC_AI0 FOR OP_APLIMANC
INACTIVE AFTER INSERT POSITION 0
AS
declare variable custo decimal(18,4);
begin
  custo = null;
  select custmedio from item_saldo where item = new.cod_manc1 into :custo;
  update item_saldo set saldo_cf = saldo_cf - new.qtd_manc1 where item = new.cod_manc1;
  insert into op_movimcf (coditem_mov, qtd, custmedio, cod_pneu, cod_operacao, reg_operacao,
                          efetuado, data, hora)
  values (new.cod_manc1, new.qtd_manc1, coalesce(:custo, 0), new.cod_pneu, 190,
          new.cod_aplimanc, 'N', current_date, current_time);
  if (new.cod_manc2 <> '') then
  begin
    custo = null;
    select custmedio from item_saldo where item = new.cod_manc2 into :custo;
    update item_saldo set saldo_cf = saldo_cf - new.qtd_manc2 where item = new.cod_manc2;
    insert into op_movimcf (coditem_mov, qtd, custmedio, cod_pneu, cod_operacao, reg_operacao,
                            efetuado, data, hora)
    values (new.cod_manc2, new.qtd_manc2, coalesce(:custo, 0), new.cod_pneu, 190,
            new.cod_aplimanc, 'N', current_date, current_time);
  end
  if (new.cod_manc3 <> '') then
  begin
    custo = null;
    select custmedio from item_saldo where item = new.cod_manc3 into :custo;
    update item_saldo set saldo_cf = saldo_cf - new.qtd_manc3 where item = new.cod_manc3;
    insert into op_movimcf (coditem_mov, qtd, custmedio, cod_pneu, cod_operacao, reg_operacao,
                            efetuado, data, hora)
    values (new.cod_manc3, new.qtd_manc3, coalesce(:custo, 0), new.cod_pneu, 190,
            new.cod_aplimanc, 'N', current_date, current_time);
  end
  if (new.cod_manc4 <> '') then
  begin
    custo = null;
    select custmedio from item_saldo where item = new.cod_manc4 into :custo;
    update item_saldo set saldo_cf = saldo_cf - new.qtd_manc4 where item = new.cod_manc4;
    insert into op_movimcf (coditem_mov, qtd, custmedio, cod_pneu, cod_operacao, reg_operacao,
                            efetuado, data, hora)
    values (new.cod_manc4, new.qtd_manc4, coalesce(:custo, 0), new.cod_pneu, 190,
            new.cod_aplimanc, 'N', current_date, current_time);
  end
  if (new.cod_manc5 <> '') then
  begin
    custo = null;
    select custmedio from item_saldo where item = new.cod_manc5 into :custo;
    update item_saldo set saldo_cf = saldo_cf - new.qtd_manc5 where item = new.cod_manc5;
    insert into op_movimcf (coditem_mov, qtd, custmedio, cod_pneu, cod_operacao, reg_operacao,
                            efetuado, data, hora)
    values (new.cod_manc5, new.qtd_manc5, coalesce(:custo, 0), new.cod_pneu, 190,
            new.cod_aplimanc, 'N', current_date, current_time);
  end
end
^

/* Trigger: OP_APLIMANC_AU0 */
CREATE TRIGGER OP_APLIMANC_AU0 FOR OP_APLIMANC
INACTIVE AFTER UPDATE POSITION 0
AS
declare variable custo decimal(18,4);
begin
  delete from op_movimcf where cod_operacao = 190 and reg_operacao = old.cod_aplimanc;
  /* give back what the old slots took */
  update item_saldo set saldo_cf = saldo_cf + old.qtd_manc1 where item = old.cod_manc1;
  if (old.cod_manc2 <> '') then
    update item_saldo set saldo_cf = saldo_cf + old.qtd_manc2 where item = old.cod_manc2;
  if (old.cod_manc3 <> '') then
    update item_saldo set saldo_cf = saldo_cf + old.qtd_manc3 where item = old.cod_manc3;
  if (old.cod_manc4 <> '') then
    update item_saldo set saldo_cf = saldo_cf + old.qtd_manc4 where item = old.cod_manc4;
  if (old.cod_manc5 <> '') then
    update item_saldo set saldo_cf = saldo_cf + old.qtd_manc5 where item = old.cod_manc5;
  /* take the new slots and book them again */
  custo = null;
  select custmedio from item_saldo where item = new.cod_manc1 into :custo;
  update item_saldo set saldo_cf = saldo_cf - new.qtd_manc1 where item = new.cod_manc1;
  insert into op_movimcf (coditem_mov, qtd, custmedio, cod_pneu, cod_operacao, reg_operacao,
                          efetuado, data, hora)
  values (new.cod_manc1, new.qtd_manc1, coalesce(:custo, 0), new.cod_pneu, 190,
          new.cod_aplimanc, 'N', current_date, current_time);
  if (new.cod_manc2 <> '') then
  begin
    custo = null;
    select custmedio from item_saldo where item = new.cod_manc2 into :custo;
    update item_saldo set saldo_cf = saldo_cf - new.qtd_manc2 where item = new.cod_manc2;
    insert into op_movimcf (coditem_mov, qtd, custmedio, cod_pneu, cod_operacao, reg_operacao,
                            efetuado, data, hora)
    values (new.cod_manc2, new.qtd_manc2, coalesce(:custo, 0), new.cod_pneu, 190,
            new.cod_aplimanc, 'N', current_date, current_time);
  end
  if (new.cod_manc3 <> '') then
  begin
    custo = null;
    select custmedio from item_saldo where item = new.cod_manc3 into :custo;
    update item_saldo set saldo_cf = saldo_cf - new.qtd_manc3 where item = new.cod_manc3;
    insert into op_movimcf (coditem_mov, qtd, custmedio, cod_pneu, cod_operacao, reg_operacao,
                            efetuado, data, hora)
    values (new.cod_manc3, new.qtd_manc3, coalesce(:custo, 0), new.cod_pneu, 190,
            new.cod_aplimanc, 'N', current_date, current_time);
  end
  if (new.cod_manc4 <> '') then
  begin
    custo = null;
    select custmedio from item_saldo where item = new.cod_manc4 into :custo;
    update item_saldo set saldo_cf = saldo_cf - new.qtd_manc4 where item = new.cod_manc4;
    insert into op_movimcf (coditem_mov, qtd, custmedio, cod_pneu, cod_operacao, reg_operacao,
                            efetuado, data, hora)
    values (new.cod_manc4, new.qtd_manc4, coalesce(:custo, 0), new.cod_pneu, 190,
            new.cod_aplimanc, 'N', current_date, current_time);
  end
  if (new.cod_manc5 <> '') then
  begin
    custo = null;
    select custmedio from item_saldo where item = new.cod_manc5 into :custo;
    update item_saldo set saldo_cf = saldo_cf - new.qtd_manc5 where item = new.cod_manc5;
    insert into op_movimcf (coditem_mov, qtd, custmedio, cod_pneu, cod_operacao, reg_operacao,
                            efetuado, data, hora)
    values (new.cod_manc5, new.qtd_manc5, coalesce(:custo, 0), new.cod_pneu, 190,
            new.cod_aplimanc, 'N', current_date, current_time);
  end
end
^

/* Trigger: OP_APLIMANC_BID0 */
CREATE TRIGGER OP_APLIMANC_BID0 FOR OP_APLIMANC
INACTIVE BEFORE INSERT OR DELETE POSITION 0
AS
begin
  if (deleting) then
  begin
    delete from op_movimcf where cod_operacao = 190 and reg_operacao = old.cod_aplimanc;
    update item_saldo set saldo_cf = saldo_cf + old.qtd_manc1 where item = old.cod_manc1;
    if (old.cod_manc2 <> '') then
      update item_saldo set saldo_cf = saldo_cf + old.qtd_manc2 where item = old.cod_manc2;
    if (old.cod_manc3 <> '') then
      update item_saldo set saldo_cf = saldo_cf + old.qtd_manc3 where item = old.cod_manc3;
    if (old.cod_manc4 <> '') then
      update item_saldo set saldo_cf = saldo_cf + old.qtd_manc4 where item = old.cod_manc4;
    if (old.cod_manc5 <> '') then
      update item_saldo set saldo_cf = saldo_cf + old.qtd_manc5 where item = old.cod_manc5;
  end
end
^
