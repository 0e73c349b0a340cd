-- The scenario database of Kelvo.
-- Column order is binding: several tables are filled by position and searched on their leading columns.
-- Statements end with ";" at the end of a line; comments stand on lines of their own.

CREATE TABLE meta (
    Key TEXT NOT NULL PRIMARY KEY,
    Value TEXT
);

-- SchemaVersion: the layout of this file; a program with a newer layout migrates the file after a backup.
-- ProgramVersion: the version of the program that last opened the file; MigratedAt: when a program last
-- brought it to a newer layout (UTC, ISO 8601).
INSERT INTO meta (Key, Value) VALUES ('SchemaVersion', '6');
INSERT INTO meta (Key, Value) VALUES ('ProgramVersion', NULL);
INSERT INTO meta (Key, Value) VALUES ('MigratedAt', NULL);

-- Substances: one row per substance in each of the three tables, sharing the SubstanceCode.
-- Codes are unique regardless of letter case.

CREATE TABLE Substances (
    SubstanceCode VARCHAR(20) COLLATE NOCASE NOT NULL PRIMARY KEY,
    IsParent BOOLEAN,
    Name VARCHAR(20),
    MolMass REAL,
    MolEntVap REAL,
    SlbWatRef REAL,
    TemRefSlb REAL,
    MolEntSlb REAL,
    CofDifAirRef REAL,
    DetailedSorption BOOLEAN,
    Kom REAL,
    ExpFre REAL,
    ConLiqRef REAL,
    KomSus REAL,
    KocSus REAL,
    ExpFreSus REAL,
    ConLiqRefSus REAL,
    KomSed REAL,
    KocSed REAL,
    ExpFreSed REAL,
    ConLiqRefSed REAL,
    KomSol REAL,
    KocSol REAL,
    ConLiqRefSol REAL,
    KsorMph REAL,
    MolEntTra REAL,
    DT50WatRef REAL,
    TemRefTraWat REAL,
    DT50SedRef REAL,
    TemRefTraSed REAL,
    MetSubCode1 VARCHAR(20),
    MetSubCode2 VARCHAR(20),
    Comment VARCHAR(250),
    Locked BOOLEAN,
    subSource INTEGER
);

-- The substance editor asks at every move whether the substance is another's metabolite.
CREATE INDEX SubstancesByMetabolite1 ON Substances (MetSubCode1);
CREATE INDEX SubstancesByMetabolite2 ON Substances (MetSubCode2);

CREATE TABLE Substance_Macro (
    SubstanceCode VARCHAR(20) COLLATE NOCASE NOT NULL PRIMARY KEY
        REFERENCES Substances (SubstanceCode) ON DELETE CASCADE,
    inform VARCHAR(20),
    Koc REAL,
    halflife REAL,
    tref REAL,
    vap REAL,
    VpTemp REAL,
    pf SMALLINT,
    expb REAL,
    tresp REAL,
    freund REAL,
    diffusion REAL,
    fstar REAL,
    fext REAL,
    candeg REAL,
    fconvert REAL
);

CREATE TABLE Substance_PRZM (
    SubstanceCode VARCHAR(20) COLLATE NOCASE NOT NULL PRIMARY KEY
        REFERENCES Substances (SubstanceCode) ON DELETE CASCADE,
    pstnam VARCHAR(20),
    icheck1 SMALLINT,
    icheck2 SMALLINT,
    icheck3 SMALLINT,
    icombo3 SMALLINT,
    icheck5 SMALLINT,
    iqfac SMALLINT,
    kdtyp SMALLINT,
    apptyp SMALLINT,
    apprel SMALLINT,
    dknum SMALLINT,
    napp SMALLINT,
    kdsp REAL,
    drate1a REAL,
    drate1c REAL,
    drate2a REAL,
    fextrc REAL,
    pldkrt REAL,
    q10fac REAL,
    qbase REAL,
    prtrn12 REAL,
    prtrn13 REAL,
    prtrn23 REAL,
    dtr121a REAL,
    dtr121b REAL,
    dtr121c REAL,
    dtr122a REAL,
    dtr131a REAL,
    dtr131b REAL,
    dtr131c REAL,
    dtr132a REAL,
    dtr231a REAL,
    dtr231b REAL,
    dtr231c REAL,
    dtr232a REAL,
    mseff REAL,
    mslab REAL,
    solub REAL,
    mwght REAL,
    uptkf REAL,
    vp REAL,
    iset1 SMALLINT,
    iset2 SMALLINT,
    iset3 SMALLINT
);

-- Default application patterns. A row is identified by its first four columns; the record rules keep
-- new rows unique, an edited row may repeat a combination, so the database enforces nothing here.

CREATE TABLE SubstancexCropxLocation (
    SubstanceCode VARCHAR(20) COLLATE NOCASE
        REFERENCES Substances (SubstanceCode) ON DELETE CASCADE,
    CropCode VARCHAR(35),
    LocationCode VARCHAR(3),
    CropNr VARCHAR(3),
    DefAppMethod VARCHAR(20),
    DefNumberOfApps INTEGER,
    DefMinIntervalApps INTEGER,
    DefFirstDayYrApp INTEGER,
    DefLastDayYrApp INTEGER,
    DefRate REAL,
    Locked BOOLEAN
);

CREATE INDEX SubstancexCropxLocationBySubstance ON SubstancexCropxLocation (SubstanceCode);

-- Projects, their runs and the applications of each run.

CREATE TABLE Projects (
    ProjectID INTEGER NOT NULL PRIMARY KEY,
    Name TEXT,
    Description TEXT,
    Path TEXT,
    SubstanceCode TEXT,
    CreationDate DATETIME,
    ModificationDate DATETIME
);

CREATE INDEX ProjectsBySubstance ON Projects (SubstanceCode);

-- BufferDistance (m from the crop edge to the water) and DriftReduction (%): the Step 4 drift mitigation;
-- both empty: FOCUS Step 3.
CREATE TABLE Runs (
    RunID VARCHAR(15) NOT NULL PRIMARY KEY,
    ProjectID INTEGER REFERENCES Projects (ProjectID) ON DELETE CASCADE,
    LocationCode VARCHAR(3),
    CropCode VARCHAR(35),
    WaterbodyCode VARCHAR(50),
    Name VARCHAR(50),
    CreationDate DATETIME,
    ModificationDate DATETIME,
    AppMethod VARCHAR(20),
    NumberOfApps INTEGER,
    FirstDayYrApp INTEGER,
    LastDayYrApp INTEGER,
    MinIntervalApps INTEGER,
    ApplicationSchemeID SMALLINT,
    Selected VARCHAR(3),
    ModelStatus TEXT,
    CropNr VARCHAR(3),
    VolgNr VARCHAR(15),
    FirstDayYrAppJulian VARCHAR(12),
    LastDayYrAppJulian VARCHAR(12),
    Remark TEXT,
    Locked BOOLEAN,
    BufferDistance REAL,
    DriftReduction SMALLINT
);

CREATE INDEX RunsByProject ON Runs (ProjectID);

CREATE TABLE Applications (
    ApplicationNr SMALLINT NOT NULL,
    RunID VARCHAR(15) NOT NULL REFERENCES Runs (RunID) ON DELETE CASCADE,
    Rate REAL,
    CAM VARCHAR(30),
    Depi REAL,
    Perc REAL,
    PRIMARY KEY (RunID, ApplicationNr)
);

-- Predefined FOCUS data, only read by the system.

CREATE TABLE Locations (
    LocationCode VARCHAR(3) NOT NULL PRIMARY KEY,
    Name TEXT,
    LocationTypeCode TEXT,
    MeteoStationCode TEXT
);

CREATE TABLE Crops (
    CropCode VARCHAR(35) NOT NULL PRIMARY KEY,
    Name TEXT,
    CropNr INTEGER,
    GanzelmeierCode INTEGER,
    DistanceCropBank REAL,
    Dir_Name TEXT,
    AirBlast BOOLEAN
);

CREATE TABLE CropsxLocations (
    LocationCode VARCHAR(3) NOT NULL,
    CropCode VARCHAR(35) NOT NULL,
    CropNr VARCHAR(3) NOT NULL,
    IrrigationUsed TEXT,
    EmergenceDate DATETIME,
    HarvestDate DATETIME,
    PRIMARY KEY (LocationCode, CropCode, CropNr)
);

CREATE TABLE WaterBodies (
    WaterbodyCode VARCHAR(50) NOT NULL PRIMARY KEY,
    Width INTEGER,
    SegmentLength INTEGER,
    TotalLength INTEGER,
    Depth REAL,
    DistanceBankWater REAL
);

CREATE TABLE LocationxWaterBody (
    LocationCode VARCHAR(3),
    WaterBodyCode VARCHAR(50)
);

CREATE TABLE ApplicationMethods (
    Method VARCHAR(20)
);

CREATE TABLE CAMTypes (
    Description VARCHAR(30),
    CAMnr INTEGER
);

CREATE TABLE ApplicationCAMDefaults (
    ApplicationMethod VARCHAR(20),
    CAMType VARCHAR(30),
    Depi REAL,
    Perc REAL
);

CREATE TABLE Regression (
    GanzelmeierCode INTEGER,
    NrOfApplications INTEGER,
    A REAL,
    B REAL,
    C REAL,
    D REAL,
    HingeDistance REAL
);

CREATE TABLE Drift (
    NrOfAppl INTEGER,
    DriftPerc REAL
);

CREATE TABLE Mitigation (
    MitigationID INTEGER,
    Distance REAL
);

-- The FOCUS Steps 1-2 tables, loaded from reference/steps12/ with the column names of their files.

CREATE TABLE Steps12Constants (
    name TEXT,
    value REAL,
    unit TEXT,
    applies_to TEXT,
    note TEXT
);

CREATE TABLE Steps12Crops (
    app_type INTEGER,
    crop TEXT,
    kelvo_crop_code TEXT,
    distance_crop_water_m REAL,
    drift_group TEXT
);

-- n_applications is 1 to 8 or ">8".
CREATE TABLE Steps12Drift (
    crop TEXT,
    n_applications TEXT,
    drift_percent REAL
);

CREATE TABLE Steps12Interception (
    crop TEXT,
    class_code INTEGER,
    crop_cover_class TEXT,
    interception_fraction REAL
);

CREATE TABLE Steps12RunoffDrainage (
    step INTEGER,
    region_season_code INTEGER,
    region TEXT,
    season TEXT,
    percent REAL,
    percent_of TEXT
);

CREATE TABLE Steps12OutputTimes (
    day INTEGER,
    twa_reported TEXT
);

-- The tables TOXSWA reads for a project.

CREATE TABLE ToxswaMap (
    MapID INTEGER NOT NULL PRIMARY KEY,
    Name TEXT,
    Description TEXT,
    CreationDate DATETIME,
    Focus BOOLEAN
);

-- A link goes with its map and with its project.
CREATE TABLE MapxProject (
    MapID INTEGER REFERENCES ToxswaMap (MapID) ON DELETE CASCADE,
    ProjectID INTEGER REFERENCES Projects (ProjectID) ON DELETE CASCADE
);

-- Links are found from either side, and removed with their map without a table scan.
CREATE INDEX MapxProjectByMap ON MapxProject (MapID);
CREATE INDEX MapxProjectByProject ON MapxProject (ProjectID);

CREATE TABLE ApplicationSchemes (
    ApplicationSchemeID INTEGER NOT NULL PRIMARY KEY,
    Name TEXT,
    Locked BOOLEAN,
    EndDistanceDrift INTEGER,
    EndDistanceLatEntry INTEGER,
    RatioUpstreamBound REAL,
    opInputUpstreamBound INTEGER,
    RatioInfiltration REAL,
    ThicknessSedEroAdded REAL
);

CREATE TABLE ToxswaApplications (
    SchemeID INTEGER REFERENCES ApplicationSchemes (ApplicationSchemeID) ON DELETE CASCADE,
    ApplicationNr INTEGER,
    Rate REAL,
    CAM VARCHAR(30),
    Depi REAL,
    Perc REAL,
    SprayDrift INTEGER,
    PercOfRate REAL,
    DriftDeposition REAL
);

-- A scheme's applications are removed with it without a table scan.
CREATE INDEX ToxswaApplicationsByScheme ON ToxswaApplications (SchemeID);

-- A run's simulation parameters go with the run.
CREATE TABLE SimulationParameters (
    RunID VARCHAR(15) NOT NULL PRIMARY KEY REFERENCES Runs (RunID) ON DELETE CASCADE,
    StartDate DATETIME,
    EndDate DATETIME,
    opLatEntryModel INTEGER,
    nrOfHydrologyCurves INTEGER,
    LatEntryFile TEXT,
    ThicknessSedimentOutput REAL
);

-- A substance's values for FOCUS Steps 1-2 (molar mass and solubility are those of Substances): Koc in
-- L/kg, half-lives in days, and for a metabolite its highest occurrence in % of the parent applied.
CREATE TABLE Substance_Steps12 (
    SubstanceCode VARCHAR(20) COLLATE NOCASE NOT NULL PRIMARY KEY
        REFERENCES Substances (SubstanceCode) ON DELETE CASCADE,
    Koc REAL,
    DT50System REAL,
    DT50Soil REAL,
    DT50Water REAL,
    DT50Sediment REAL,
    MaxWaterSediment REAL,
    MaxSoil REAL
);

-- A stored Steps 1-2 assessment: its inputs only, the results are computed when it is opened. CropAppType
-- is the crop's app_type in Steps12Crops, CropCover 1 to 4 (none, minimal, average, full), RegionSeasons
-- the keys of the regions and seasons asked for, comma-separated ("north-oct-feb", ..., "no-runoff").
CREATE TABLE Steps12Assessments (
    Name VARCHAR(40) COLLATE NOCASE NOT NULL PRIMARY KEY,
    SubstanceCode VARCHAR(20) COLLATE NOCASE NOT NULL
        REFERENCES Substances (SubstanceCode) ON DELETE CASCADE,
    CropAppType INTEGER NOT NULL,
    Rate REAL NOT NULL,
    NumberOfApps INTEGER NOT NULL,
    Interval INTEGER,
    CropCover SMALLINT NOT NULL,
    RegionSeasons TEXT NOT NULL,
    RacWater REAL,
    RacSediment REAL,
    TwaWindow INTEGER NOT NULL DEFAULT 21
);

CREATE INDEX Steps12AssessmentsBySubstance ON Steps12Assessments (SubstanceCode);
