-- The Tarnwell database: dataUse.mdb beside the executable.
-- Column order is binding: rows are read and inserted by position.
-- Text compares without regard to case, as the office has always expected.

CREATE TABLE teacher (
    cTrName  TEXT COLLATE NOCASE,
    cTrAge   TEXT COLLATE NOCASE,
    cTrInfo  TEXT COLLATE NOCASE
);

CREATE TABLE subject (
    csjname  TEXT COLLATE NOCASE
);

CREATE TABLE trclass (
    cclasscode  TEXT COLLATE NOCASE,
    csubject    TEXT COLLATE NOCASE,
    cteacher    TEXT COLLATE NOCASE
);

CREATE TABLE classarray (
    cclasscode  TEXT COLLATE NOCASE,
    itimew      INTEGER,
    itimen      INTEGER,
    csjname     TEXT COLLATE NOCASE
);

CREATE TABLE tempCT (
    iTimeN  INTEGER,
    w1      TEXT COLLATE NOCASE,
    w2      TEXT COLLATE NOCASE,
    w3      TEXT COLLATE NOCASE,
    w4      TEXT COLLATE NOCASE,
    w5      TEXT COLLATE NOCASE
);

CREATE TABLE tempTT (
    iTimeN       INTEGER,
    cSubject1    TEXT COLLATE NOCASE,
    cSubject2    TEXT COLLATE NOCASE,
    cSubject3    TEXT COLLATE NOCASE,
    cSubject4    TEXT COLLATE NOCASE,
    cSubject5    TEXT COLLATE NOCASE,
    cClassCode1  TEXT COLLATE NOCASE,
    cClassCode2  TEXT COLLATE NOCASE,
    cClassCode3  TEXT COLLATE NOCASE,
    cClassCode4  TEXT COLLATE NOCASE,
    cClassCode5  TEXT COLLATE NOCASE
);

-- Lookups only: nothing relies on them for uniqueness. The index on the
-- trimmed staff name is made from the engine's own expression in
-- LookupIndexes.cpp, beside these.
CREATE INDEX teacher_by_name      ON teacher (cTrName);
CREATE INDEX trclass_by_class     ON trclass (cclasscode, csubject);
CREATE INDEX trclass_by_teacher   ON trclass (cteacher);
CREATE INDEX classarray_by_slot   ON classarray (cclasscode, itimew, itimen);
CREATE INDEX classarray_by_subject ON classarray (cclasscode, csjname);
