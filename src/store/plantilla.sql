-- Template database of a new installation: the base tables of the earlier generation with their
-- reference rows. The schema upgrade adds everything newer at the first start.
CREATE TABLE Estado (EstadoVersion TEXT(20) COLLATE JET, EstadoTitular TEXT(120) COLLATE JET, EstadoVer TEXT(50) COLLATE JET, EstadoOptimizarImpresion BOOLEAN NOT NULL DEFAULT 0);
INSERT INTO Estado (EstadoVersion, EstadoTitular, EstadoVer, EstadoOptimizarImpresion) VALUES ('20170701', 'Todos', 'Todos', 0);

CREATE TABLE Titulares (TitularID INTEGER PRIMARY KEY AUTOINCREMENT, TitularNombre TEXT(120) COLLATE JET, TitularCUIT TEXT(13) COLLATE JET, TitularDomicilioReal TEXT(100) COLLATE JET, TitularDomicilioRealLocalidadID INTEGER, TitularDomicilioLegal TEXT(100) COLLATE JET, TitularDomicilioLegalLocalidadID INTEGER, TitularTelefono TEXT(100) COLLATE JET);

CREATE TABLE ArchivosCP (ArchivoCPID INTEGER PRIMARY KEY AUTOINCREMENT, ArchivoCPNombre TEXT(255) COLLATE JET, ArchivoCPFecha DATE, ArchivoCPTitularID INTEGER, ArchivoCPNotas TEXT(255) COLLATE JET);

CREATE TABLE CPxArchivo (CPxArchivoID INTEGER PRIMARY KEY AUTOINCREMENT, CPxArchivoArchivoCPID INTEGER, CPxArchivoProcesada BOOLEAN NOT NULL DEFAULT 0, CPxArchivoEstado INTEGER DEFAULT -1, CPxArchivoNombre1 TEXT(50) COLLATE JET, CPxArchivoNombre2 TEXT(50) COLLATE JET, CPxArchivoNombre3 TEXT(50) COLLATE JET, CPxArchivoNombre4 TEXT(50) COLLATE JET);

CREATE TABLE CP (CPID INTEGER PRIMARY KEY AUTOINCREMENT, CPNumero TEXT(20) COLLATE JET, CPArchivoID INTEGER, CPFechaCarga DATE, CPCTG TEXT(50) COLLATE JET, CPTitularID INTEGER, CPCosecha TEXT(9) COLLATE JET, CPGranoID INTEGER, CPTipoID INTEGER, CPContrato TEXT(50) COLLATE JET, CPProcedenciaID INTEGER, CPEstablecimiento TEXT(50) COLLATE JET, CPLugarDestinoID INTEGER, CPPesadaDestino BOOLEAN NOT NULL DEFAULT 0, CPCalidad INTEGER, CPKgEstimado INTEGER, CPBruto INTEGER, CPTara INTEGER, CPNeto INTEGER, CPKm INTEGER, CPFletePagado TEXT(1) COLLATE JET, CPFletePagar TEXT(1) COLLATE JET, CPTarifa DOUBLE, CPCamionID TEXT(6) COLLATE JET, CPAcopladoID TEXT(6) COLLATE JET, CPIntermediarioID INTEGER, CPRemitenteID INTEGER, CPCorredorID INTEGER, CPRepresentanteID INTEGER, CPDestinatarioID INTEGER, CPDestinoID INTEGER, CPTransportistaID INTEGER, CPChoferID INTEGER, CPPagadorFleteID INTEGER, CPObservaciones TEXT(200) COLLATE JET);

CREATE TABLE Intermediarios (IntermediarioID INTEGER PRIMARY KEY AUTOINCREMENT, IntermediarioNombre TEXT(50) COLLATE JET, IntermediarioCUIT TEXT(13) COLLATE JET);
CREATE TABLE RemitentesComerciales (RemitenteID INTEGER PRIMARY KEY AUTOINCREMENT, RemitenteNombre TEXT(50) COLLATE JET, RemitenteCUIT TEXT(13) COLLATE JET);
CREATE TABLE Corredores (CorredorID INTEGER PRIMARY KEY AUTOINCREMENT, CorredorNombre TEXT(50) COLLATE JET, CorredorCUIT TEXT(13) COLLATE JET);
CREATE TABLE Representantes (RepresentanteID INTEGER PRIMARY KEY AUTOINCREMENT, RepresentanteNombre TEXT(50) COLLATE JET, RepresentanteCUIT TEXT(13) COLLATE JET);
CREATE TABLE Destinatarios (DestinatarioID INTEGER PRIMARY KEY AUTOINCREMENT, DestinatarioNombre TEXT(50) COLLATE JET, DestinatarioCUIT TEXT(13) COLLATE JET, DestinatarioDomicilio TEXT(100) COLLATE JET, DestinatarioDomicilioLocalidadID INTEGER);
CREATE TABLE Destinos (DestinoID INTEGER PRIMARY KEY AUTOINCREMENT, DestinoNombre TEXT(50) COLLATE JET, DestinoCUIT TEXT(13) COLLATE JET);
CREATE TABLE Transportistas (TransportistaID INTEGER PRIMARY KEY AUTOINCREMENT, TransportistaNombre TEXT(50) COLLATE JET, TransportistaCUIT TEXT(13) COLLATE JET, TransportistaDomicilio TEXT(100) COLLATE JET, TransportistaDomicilioLocalidadID INTEGER);
CREATE TABLE Choferes (ChoferID INTEGER PRIMARY KEY AUTOINCREMENT, ChoferNombre TEXT(50) COLLATE JET, ChoferCUIT TEXT(13) COLLATE JET, ChoferCamion TEXT(10) COLLATE JET, ChoferAcoplado TEXT(10) COLLATE JET);
CREATE TABLE Pagadores (PagadorID INTEGER PRIMARY KEY AUTOINCREMENT, PagadorNombre TEXT(50) COLLATE JET);
CREATE TABLE Tipos (TipoID INTEGER PRIMARY KEY AUTOINCREMENT, TipoNombre TEXT(50) COLLATE JET);
INSERT INTO Tipos (TipoNombre) VALUES ('Grano');
INSERT INTO Tipos (TipoNombre) VALUES ('Semilla');
INSERT INTO Tipos (TipoNombre) VALUES ('Subproducto');

CREATE TABLE Procedencias (ProcedenciaID INTEGER PRIMARY KEY AUTOINCREMENT, ProcedenciaDireccion TEXT(100) COLLATE JET, ProcedenciaLocalidadID INTEGER, ProcedenciaProvinciaID INTEGER, ProcedenciaEstablecimiento TEXT(50) COLLATE JET);
CREATE TABLE LugaresDestino (LugarDestinoID INTEGER PRIMARY KEY AUTOINCREMENT, LugarDestinoNombre TEXT(100) COLLATE JET, LugarDestinoLocalidadID INTEGER);

CREATE TABLE Granos (GranoID INTEGER PRIMARY KEY AUTOINCREMENT, GranoNombre TEXT(50) COLLATE JET);
CREATE TABLE Localidades (LocalidadID INTEGER PRIMARY KEY AUTOINCREMENT, LocalidadNombre TEXT(50) COLLATE JET, LocalidadProvinciaID INTEGER);

CREATE TABLE Provincias (ProvinciaID INTEGER PRIMARY KEY AUTOINCREMENT, ProvinciaNombre TEXT(50) COLLATE JET);
INSERT INTO Provincias (ProvinciaID, ProvinciaNombre) VALUES (1, 'BUENOS AIRES');
INSERT INTO Provincias (ProvinciaID, ProvinciaNombre) VALUES (2, 'CORDOBA');
INSERT INTO Provincias (ProvinciaID, ProvinciaNombre) VALUES (3, 'SANTA FE');
INSERT INTO Provincias (ProvinciaID, ProvinciaNombre) VALUES (4, 'ENTRE RIOS');
INSERT INTO Provincias (ProvinciaID, ProvinciaNombre) VALUES (5, 'CORRIENTES');
INSERT INTO Provincias (ProvinciaID, ProvinciaNombre) VALUES (6, 'LA PAMPA');
INSERT INTO Provincias (ProvinciaID, ProvinciaNombre) VALUES (7, 'SANTIAGO DEL ESTERO');
INSERT INTO Provincias (ProvinciaID, ProvinciaNombre) VALUES (8, 'SAN LUIS');
INSERT INTO Provincias (ProvinciaID, ProvinciaNombre) VALUES (9, 'TUCUMAN');
INSERT INTO Provincias (ProvinciaID, ProvinciaNombre) VALUES (10, 'FORMOSA');
INSERT INTO Provincias (ProvinciaID, ProvinciaNombre) VALUES (11, 'CHACO');
INSERT INTO Provincias (ProvinciaID, ProvinciaNombre) VALUES (12, 'MISIONES');
INSERT INTO Provincias (ProvinciaID, ProvinciaNombre) VALUES (13, 'SALTA');
INSERT INTO Provincias (ProvinciaID, ProvinciaNombre) VALUES (14, 'MENDOZA');
INSERT INTO Provincias (ProvinciaID, ProvinciaNombre) VALUES (15, 'SAN JUAN');
INSERT INTO Provincias (ProvinciaID, ProvinciaNombre) VALUES (16, 'RIO NEGRO');
INSERT INTO Provincias (ProvinciaID, ProvinciaNombre) VALUES (17, 'CATAMARCA');
INSERT INTO Provincias (ProvinciaID, ProvinciaNombre) VALUES (18, 'LA RIOJA');
INSERT INTO Provincias (ProvinciaID, ProvinciaNombre) VALUES (19, 'JUJUY');
INSERT INTO Provincias (ProvinciaID, ProvinciaNombre) VALUES (20, 'NEUQUEN');
INSERT INTO Provincias (ProvinciaID, ProvinciaNombre) VALUES (21, 'SANTA CRUZ');
INSERT INTO Provincias (ProvinciaID, ProvinciaNombre) VALUES (22, 'CHUBUT');
INSERT INTO Provincias (ProvinciaID, ProvinciaNombre) VALUES (23, 'TIERRA DEL FUEGO');
