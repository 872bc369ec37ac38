/* Trigger: ITEM_AI0 */
CREATE TRIGGER ITEM_AI0 FOR ITEM
ACTIVE AFTER INSERT POSITION 0
AS
begin
  INSERT INTO item_saldo (ITEM,SR_RECNO) VALUES  (NEW.coditem,NEW.sr_recno);
end
^

/* Trigger: ITEM_AD0 */
CREATE TRIGGER ITEM_AD0 FOR ITEM
ACTIVE AFTER DELETE POSITION 0
AS
begin
  delete from item_saldo where item = old.coditem;
end
^

/* Trigger: MOVIM_AFTER_INSERT */
CREATE TRIGGER MOVIM_AFTER_INSERT FOR MOVIM
ACTIVE AFTER INSERT POSITION 0
AS
declare variable existe integer;
declare variable sinal smallint;
declare variable soma_custo char(1);
declare variable saldo decimal(18,4);
declare variable custo_medio decimal(18,4);
declare variable custo_ult_compra decimal(18,4);
declare variable qtde_ult_compra decimal(18,3);
declare variable qtde_ult_venda decimal(18,3);
declare variable data_ult_compra date;
declare variable data_ult_venda date;
declare variable fornec1 integer;
declare variable fornec2 integer;
begin
  select count(*) from item where coditem = new.coditm_mov into :existe;
  select sinal_tm, soma_custo from tipomov where codigo_tm = new.tipomov
  into :sinal, :soma_custo;
  if (existe > 0) then
  begin
    select coalesce(salatual, 0), coalesce(custrepos, 0), coalesce(qtde_ult_compra, 0),
           coalesce(qtde_ult_venda, 0), coalesce(custmedio, 0),
           coalesce(ult_forneced1, 0), coalesce(ult_forneced2, 0), ultaquis, ultvenda
    from item_saldo where item = new.coditm_mov
    into :saldo, :custo_ult_compra, :qtde_ult_compra, :qtde_ult_venda, :custo_medio,
         :fornec1, :fornec2, :data_ult_compra, :data_ult_venda;
    /* 1,3 ENTRADA 1 COM MOVIMENTO */
    if ((sinal = 1) or (sinal = 3)) then
    begin
      if ((data_ult_compra is null) or (new.datmov >= data_ult_compra)) then
      begin
        custo_ult_compra = new.custunit;
        data_ult_compra = new.datmov;
        qtde_ult_compra = new.qtde;
      end
      /* the products can outgrow 18 exact digits: average in double precision */
      if (soma_custo = 'S') then
      begin
        if (saldo > 0) then
          custo_medio = (cast(saldo as double precision) * custo_medio
                         + cast(new.qtde as double precision) * new.custunit) / (saldo + new.qtde);
        else if ((saldo + new.qtde) > 0) then
          custo_medio = new.custunit;
        else
          custo_medio = 0;
      end
      if (sinal = 1) then
        saldo = saldo + new.qtde;
      update item_saldo set
        salatual = :saldo,
        ultaquis = :data_ult_compra,
        qtde_ult_compra = :qtde_ult_compra,
        custrepos = :custo_ult_compra,
        custmedio = :custo_medio,
        ult_forneced1 = new.codfor,
        ult_forneced2 = :fornec1,
        ult_forneced3 = :fornec2
      where item = new.coditm_mov;
    end
    /* 0,2 SAIDA 2 COM MOVIMENTO */
    if ((sinal = 0) or (sinal = 2)) then
    begin
      if ((data_ult_venda is null) or (new.datmov > data_ult_venda)) then
      begin
        data_ult_venda = new.datmov;
        qtde_ult_venda = new.qtde;
      end
      if (sinal = 2) then
        saldo = saldo - new.qtde;
      update item_saldo set
        salatual = :saldo,
        ultvenda = :data_ult_venda,
        qtde_ult_venda = :qtde_ult_venda
      where item = new.coditm_mov;
    end
  end
end
^

/* Trigger: MOVIM_AFTER_UPDATE */
CREATE TRIGGER MOVIM_AFTER_UPDATE FOR MOVIM
ACTIVE AFTER UPDATE POSITION 0
AS
declare variable sinal_ant smallint;
declare variable soma_custo_ant char(1);
declare variable sinal_novo smallint;
declare variable soma_custo_novo char(1);
declare variable saldo decimal(18,4);
declare variable custo_medio decimal(18,4);
begin
  if ((old.tipomov <> new.tipomov) or (old.coditm_mov <> new.coditm_mov) or
      (old.custunit <> new.custunit) or (old.qtde <> new.qtde) or
      (old.datmov <> new.datmov)) then
  begin
    select sinal_tm, soma_custo from tipomov where codigo_tm = old.tipomov
    into :sinal_ant, :soma_custo_ant;
    select sinal_tm, soma_custo from tipomov where codigo_tm = new.tipomov
    into :sinal_novo, :soma_custo_novo;
    /* undo the old movement on the old item */
    select coalesce(salatual, 0), coalesce(custmedio, 0)
    from item_saldo where item = old.coditm_mov
    into :saldo, :custo_medio;
    /* 1,3 ENTRADA 1 COM MOVIMENTO */
    if ((sinal_ant = 1) or (sinal_ant = 3)) then
    begin
      if (soma_custo_ant = 'S') then
      begin
        if ((saldo - old.qtde) > 0) then
          custo_medio = (cast(saldo as double precision) * custo_medio
                         - cast(old.qtde as double precision) * old.custunit) / (saldo - old.qtde);
        else if ((saldo - old.qtde) = 0) then
          custo_medio = new.custunit;
        else
          custo_medio = 0;
      end
      if (sinal_ant = 1) then
        saldo = saldo - old.qtde;
      update item_saldo set salatual = :saldo, custmedio = :custo_medio
      where item = old.coditm_mov;
    end
    /* 0,2 SAIDA 2 COM MOVIMENTO */
    if ((sinal_ant = 0) or (sinal_ant = 2)) then
    begin
      if (sinal_ant = 2) then
        saldo = saldo + old.qtde;
      update item_saldo set salatual = :saldo
      where item = old.coditm_mov;
    end
    /* apply the new movement on the new item */
    saldo = 0;
    custo_medio = 0;
    select coalesce(salatual, 0), coalesce(custmedio, 0)
    from item_saldo where item = new.coditm_mov
    into :saldo, :custo_medio;
    if ((sinal_novo = 1) or (sinal_novo = 3)) then
    begin
      if (soma_custo_novo = 'S') then
      begin
        if (saldo > 0) then
          custo_medio = (cast(saldo as double precision) * custo_medio
                         + cast(new.qtde as double precision) * new.custunit) / (saldo + new.qtde);
        else if ((saldo + new.qtde) >= 0) then
        begin
          if (new.qtde > 0) then
            custo_medio = new.custunit;
        end
        else
          custo_medio = 0;
      end
      if (sinal_novo = 1) then
        saldo = saldo + new.qtde;
      update item_saldo set salatual = :saldo, custmedio = :custo_medio
      where item = new.coditm_mov;
    end
    if ((sinal_novo = 0) or (sinal_novo = 2)) then
    begin
      if (sinal_novo = 2) then
        saldo = saldo - new.qtde;
      update item_saldo set salatual = :saldo
      where item = new.coditm_mov;
    end
  end
end
^

/* Trigger: MOVIM_AFTER_DELETE */
CREATE TRIGGER MOVIM_AFTER_DELETE FOR MOVIM
ACTIVE AFTER DELETE POSITION 0
AS
declare variable existe integer;
declare variable sinal smallint;
declare variable soma_custo char(1);
declare variable saldo decimal(18,4);
declare variable custo_medio decimal(18,4);
begin
  select count(*) from item_saldo where item = old.coditm_mov into :existe;
  select sinal_tm, soma_custo from tipomov where codigo_tm = old.tipomov
  into :sinal, :soma_custo;
  if (existe > 0) then
  begin
    select coalesce(salatual, 0), coalesce(custmedio, 0)
    from item_saldo where item = old.coditm_mov
    into :saldo, :custo_medio;
    /* 1,3 ENTRADA 1 COM MOVIMENTO */
    if ((sinal = 1) or (sinal = 3)) then
    begin
      if (soma_custo = 'S') then
      begin
        if ((saldo - old.qtde) > 0) then
          custo_medio = (cast(saldo as double precision) * custo_medio
                         - cast(old.qtde as double precision) * old.custunit) / (saldo - old.qtde);
        else
          custo_medio = 0;
      end
      if (sinal = 1) then
        saldo = saldo - old.qtde;
      update item_saldo set salatual = :saldo, custmedio = :custo_medio
      where item = old.coditm_mov;
    end
    /* 0,2 SAIDA 2 COM MOVIMENTO */
    if ((sinal = 0) or (sinal = 2)) then
    begin
      if (sinal = 2) then
        saldo = saldo + old.qtde;
      update item_saldo set salatual = :saldo
      where item = old.coditm_mov;
    end
  end
end
^

/* Trigger: OP_MOVIMCF_AI0 */
CREATE TRIGGER OP_MOVIMCF_AI0 FOR OP_MOVIMCF
ACTIVE AFTER INSERT POSITION 0
AS
begin
  /* CASO O CAMPO EFETUADO ESTEJA "S", NAO SERA BAIXADO SALDO DO CF POIS JA FOI BAIXADO O SALDO REAL DO ITEM */
  if (new.efetuado = 'N') then
    update item_saldo set saldo_cf = saldo_cf - new.qtd
    where item = new.coditem_mov;
end
^

/* Trigger: OP_MOVIMCF_AU0 */
CREATE TRIGGER OP_MOVIMCF_AU0 FOR OP_MOVIMCF
ACTIVE AFTER UPDATE POSITION 0
AS
declare variable sinal integer;
begin
  sinal = 1;
  if ((old.efetuado = 'S') and (new.efetuado = 'N')) then
    sinal = -1;
  --BAIXA O ESTOQUE DO NOVO ITEM
  update item_saldo set saldo_cf = saldo_cf - new.qtd
  where item = new.coditem_mov;
  --DEVOLVE O ESTOQUE PARA O TEM ANTERIOR
  update item_saldo set saldo_cf = saldo_cf + old.qtd
  where item = old.coditem_mov;
  if (((old.efetuado = 'N') and (new.efetuado = 'S')) or
      ((old.efetuado = 'S') and (new.efetuado = 'N'))) then
    update item_saldo set saldo_cf = saldo_cf + (:sinal * new.qtd)
    where item = new.coditem_mov;
end
^

/* Trigger: OP_MOVIMCF_AD0 */
CREATE TRIGGER OP_MOVIMCF_AD0 FOR OP_MOVIMCF
ACTIVE AFTER DELETE POSITION 0
AS
begin
  if (old.efetuado = 'N') then
    update item_saldo set saldo_cf = saldo_cf + old.qtd
    where item = old.coditem_mov;
end
^
