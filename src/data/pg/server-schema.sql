-- A Tarnwell school on a PostgreSQL server: the six tables of dataUse.mdb
-- with their columns in the same order. Each table ends in an identity
-- column id that keeps the order rows were stored in; "select *" as the
-- program writes it lists the table's own columns and leaves id out.
-- Every text is kept in the case-blind collation tarnwell_ci, for its
-- indexes and its order; the program's statements compare texts as the
-- file does (A-Z folded, nothing else: see PgDialect).

CREATE COLLATION tarnwell_ci (provider = icu, locale = 'und-u-ks-level2', deterministic = false);

CREATE TABLE teacher (
    cTrName  text COLLATE tarnwell_ci,
    cTrAge   text COLLATE tarnwell_ci,
    cTrInfo  text COLLATE tarnwell_ci,
    id       bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY
);

CREATE TABLE subject (
    csjname  text COLLATE tarnwell_ci,
    id       bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY
);

CREATE TABLE trclass (
    cclasscode  text COLLATE tarnwell_ci,
    csubject    text COLLATE tarnwell_ci,
    cteacher    text COLLATE tarnwell_ci,
    id          bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY
);

CREATE TABLE classarray (
    cclasscode  text COLLATE tarnwell_ci,
    itimew      integer,
    itimen      integer,
    csjname     text COLLATE tarnwell_ci,
    id          bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY
);

CREATE TABLE tempCT (
    iTimeN  integer,
    w1      text COLLATE tarnwell_ci,
    w2      text COLLATE tarnwell_ci,
    w3      text COLLATE tarnwell_ci,
    w4      text COLLATE tarnwell_ci,
    w5      text COLLATE tarnwell_ci,
    id      bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY
);

CREATE TABLE tempTT (
    iTimeN       integer,
    cSubject1    text COLLATE tarnwell_ci,
    cSubject2    text COLLATE tarnwell_ci,
    cSubject3    text COLLATE tarnwell_ci,
    cSubject4    text COLLATE tarnwell_ci,
    cSubject5    text COLLATE tarnwell_ci,
    cClassCode1  text COLLATE tarnwell_ci,
    cClassCode2  text COLLATE tarnwell_ci,
    cClassCode3  text COLLATE tarnwell_ci,
    cClassCode4  text COLLATE tarnwell_ci,
    cClassCode5  text COLLATE tarnwell_ci,
    id           bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY
);

-- Lookups only: nothing relies on them for uniqueness.
CREATE INDEX teacher_by_name       ON teacher (cTrName);
CREATE INDEX trclass_by_class      ON trclass (cclasscode, csubject);
CREATE INDEX trclass_by_teacher    ON trclass (cteacher);
CREATE INDEX classarray_by_slot    ON classarray (cclasscode, itimew, itimen);
CREATE INDEX classarray_by_subject ON classarray (cclasscode, csjname);

-- Another seat's change, told to the seats that are looking: the table, the
-- class (for a class's rows) and the program that made it, once per
-- transaction for each (the server folds equal notices together).
CREATE FUNCTION tarnwell_changed() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    code text := '';
BEGIN
    IF TG_TABLE_NAME IN ('trclass', 'classarray') THEN
        IF TG_OP = 'DELETE' THEN code := OLD.cclasscode; ELSE code := NEW.cclasscode; END IF;
    END IF;
    PERFORM pg_notify('tarnwell_changed',
                      TG_TABLE_NAME || '|' || coalesce(code, '') || '|' || current_setting('application_name'));
    RETURN NULL;
END $$;
CREATE TRIGGER teacher_changed    AFTER INSERT OR UPDATE OR DELETE ON teacher    FOR EACH ROW EXECUTE FUNCTION tarnwell_changed();
CREATE TRIGGER subject_changed    AFTER INSERT OR UPDATE OR DELETE ON subject    FOR EACH ROW EXECUTE FUNCTION tarnwell_changed();
CREATE TRIGGER trclass_changed    AFTER INSERT OR UPDATE OR DELETE ON trclass    FOR EACH ROW EXECUTE FUNCTION tarnwell_changed();
CREATE TRIGGER classarray_changed AFTER INSERT OR UPDATE OR DELETE ON classarray FOR EACH ROW EXECUTE FUNCTION tarnwell_changed();
