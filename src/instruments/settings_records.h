#pragma once
// The settings records of the program and of each instrument, as the
// configuration file holds them, and the set of them that a program folder
// keeps (StoredSettings). Plain values: whoever owns the model reads and
// writes them on its own thread.

#include <QString>
#include <QtGlobal>

#include <vector>

constexpr int MaxInstruments = 20;
constexpr int ControllerType = 0;
constexpr int ProgrammerType = 1;

// Access levels as stored in Config.Nivel.
constexpr quint8 OperatorLevel = 0;
constexpr quint8 AdvancedLevel = 1;
constexpr quint8 EngineeringLevel = 3;

// Colours are 24-bit integers with red in the low byte.
namespace Colors {
constexpr int Red = 255;
constexpr int Lime = 65280;
constexpr int Green = 32768;
constexpr int Yellow = 65535;
constexpr int Aqua = 16776960;
constexpr int Blue = 16711680;
constexpr int Fuchsia = 16711935;
constexpr int Purple = 8388736;
constexpr int Maroon = 128;
constexpr int Black = 0;
} // namespace Colors

struct Tconfig {
    QString Puerto = QStringLiteral("COM1");
    bool Pedir_Partida = true;
    bool Mantener_Nivel = false;
    // Seconds between two tries of an instrument whose fault is latched; 0:
    // none, the latch stays until the panel's reset.
    qint32 Reintentar_Falla = 0;
    QString Password_Ingenieria; // stored verifier (salted hash), empty: none set
    QString Password_Avanzado;
    qint32 BaudRate = 9600;
    qint32 TiempoScan = 1;
    qint32 TiempoSinc = 1;
    qint32 ADir = 1950;
    qint32 DTR = 0;
    qint32 RTS = 0;
    bool Sincronismo = false;
    bool TecladoVirtual = false;
    bool TableReadOnly = true;
    qint32 maximoizq = 500;
    qint32 minimoizq = 0;
    qint32 maximoder = 500;
    qint32 minimoder = 0;
    bool ordenar = false;
    quint8 Nivel = OperatorLevel;
    quint8 espesor = 1;
    QString Tiempo = QStringLiteral("00:10:00");
    QString dias = QStringLiteral("00");
    bool Puntos = true;
};

struct TarrayConfig {
    quint8 Tipo = ControllerType;
    QString Titulo; // default "Instrumento" + N, set by defaultsFor()
    QString Unidad = QStringLiteral("ºC");
    bool Habilitado = false;
    bool SalvarTabla = false;
    quint8 ID = 0; // default N
    quint16 Barrido = 60;
};

struct TAvanzadas1 {
    bool PCheckNProg = true;
    bool PCheckNSeg = true;
    bool PCheckTemp = true;
    bool PCheckVA = true;
    bool PCheckSPRd = true;
    bool PCheckPOT = true;
    bool PCheckAl1 = true;
    bool PCheckAl2 = true;
    bool PCheckAl3 = true;
    bool PCheckAl4 = true;
    qint32 Sensor = 16440;
    qint32 Sensor2 = 16440;
    qint32 VActual = 4096;
    qint32 SetPointL = 4104;
    qint32 NProg = 252;
    qint32 NSeg = 268;
    qint32 Temp = 300;
    qint32 Potencia = 4112;
    qint32 Val100Pot = 1000;
    qint32 Alarma1 = 4120;
    qint32 Val100A1 = 1000;
    qint32 Alarma2 = 4122;
    qint32 ValumbA2 = 1000;
    qint32 Alarma3 = 4124;
    qint32 ValumbA3 = 1000;
    qint32 Alarma4 = 4126;
    qint32 ValumbA4 = 1000;
    qint32 FueraRango = 4128;
    qint32 FueraRango2 = 0;
    QString NombreVA = QStringLiteral("Valor Actual");
    QString NombreSP = QStringLiteral("Set Point");
    QString NombreProg = QStringLiteral("P");
    QString NombreSeg = QStringLiteral("Seg");
    QString NombreTemp = QStringLiteral("Tie. Seg.");
    QString NombrePot = QStringLiteral("Pot");
    QString NombreAl1 = QStringLiteral("AL1");
    QString NombreAl2 = QStringLiteral("AL2");
    QString NombreAl3 = QStringLiteral("AL3");
    QString NombreAl4 = QStringLiteral("AL4");
    qint32 VaColor = Colors::Lime;
    qint32 SPcolor = Colors::Red;
    qint32 Progcolor = Colors::Red;
    qint32 Segcolor = Colors::Red;
    qint32 Tempcolor = Colors::Lime;
    qint32 Potcolor = Colors::Yellow;
    qint32 A1color = Colors::Red;
    qint32 A2colorOn = Colors::Red;
    qint32 A3colorOn = Colors::Red;
    qint32 A4colorOn = Colors::Red;
    qint32 A2colorOff = Colors::Maroon;
    qint32 A3colorOff = Colors::Maroon;
    qint32 A4colorOff = Colors::Maroon;
    bool CRC = true;
};

// The parameter catalogue: sixteen parameters always in the order
// SP1, SP2, AL1, AL2, RS1, RS2, IN1, IN2, DR1, DR2, AB1, AB2, ABA1, ABA2, ST1, ST2.
struct Tavanzadas2 {
    qint32 SP1 = 4, SP2 = 6, AL1 = 12, AL2 = 14, RS1 = 164, RS2 = 166, IN1 = 180, IN2 = 182,
           DR1 = 188, DR2 = 190, AB1 = 28, AB2 = 30, ABA1 = 36, ABA2 = 38, ST1 = 244, ST2 = 246;
    QString SP1NAME = QStringLiteral("SP1"), SP2NAME = QStringLiteral("SP2"),
            AL1NAME = QStringLiteral("AL1"), AL2NAME = QStringLiteral("AL2"),
            RS1NAME = QStringLiteral("RS1"), RS2NAME = QStringLiteral("RS2"),
            IN1NAME = QStringLiteral("IN1"), IN2NAME = QStringLiteral("IN2"),
            DR1NAME = QStringLiteral("DR1"), DR2NAME = QStringLiteral("DR2"),
            AB1NAME = QStringLiteral("AB1"), AB2NAME = QStringLiteral("AB2"),
            ABA1NAME = QStringLiteral("ABA1"), ABA2NAME = QStringLiteral("ABA2"),
            ST1NAME = QStringLiteral("ST1"), ST2NAME = QStringLiteral("ST2");
    bool SSP1 = true, SSP2 = true, SAL1 = true, SAL2 = true, SRS1 = true, SRS2 = true, SIN1 = false,
         SIN2 = false, SDR1 = false, SDR2 = false, SAB1 = true, SAB2 = true, SABA1 = true,
         SABA2 = true;
    bool CheckSP1 = true, CheckSP2 = true, CheckAL1b = true, CheckAL2b = true, CheckRS1 = true,
         CheckRS2 = true, CheckIN1 = true, CheckIN2 = true, CheckDR1 = true, CheckDR2 = true,
         CheckAB1 = true, CheckAB2 = true, CheckABA1 = true, CheckABA2 = true, CheckST1 = true,
         CheckST2 = true;
};

struct TGindividual {
    qint32 ColorVActual = Colors::Green;
    qint32 ColorSetPoint = Colors::Red;
    qint32 ColorPot = Colors::Aqua;
    qint32 ColorAl1 = Colors::Red;
    qint32 ColorAl2 = Colors::Yellow;
    qint32 ColorAl3 = Colors::Black;
    qint32 ColorAl4 = Colors::Blue;
    bool ValorM = true, SetP = true, Pot = true, Al11 = true, Al22 = true, Al33 = true, Al44 = true;
    quint8 NivelAl1 = 10, NivelAl2 = 12, NivelAl3 = 14, NivelAl4 = 16, NivelAlCom = 18;
    double MaximoAl = 100.0;
    double MinimoAl = 0.0;
    double MaximoTemp = 500.0;
    double MinimoTemp = 0.0;
    qint32 EspesorLinea = 1;
    QString Tiempo = QStringLiteral("00:10:00");
    QString dias = QStringLiteral("01");
    bool Actualizacion_Automatica = true;
    bool Puntos = true;
};

struct TGcombinada {
    bool ValorMedidoT = true, SetPointT = false, PotenciaT = false, Alarma1T = false,
         Alarma2T = false, Alarma3T = false, Alarma4T = false;
    bool ValorMedidoG = true, SetPointG = false, PotenciaG = false, Alarma1G = false,
         Alarma2G = false, Alarma3G = false, Alarma4G = false;
    // CLVM: each instrument starts from a colour of its own (InstrumentModel::defaultGcombinada).
    qint32 CLVM = Colors::Lime, CLSP = Colors::Red, CLPOT = Colors::Blue, CLAL1 = Colors::Aqua,
           CLAL2 = Colors::Fuchsia, CLAL3 = Colors::Green, CLAL4 = Colors::Purple;
    bool Ejeizq = true;
};

// What the configuration file holds, for the program and for every
// instrument. Per-instrument vectors have CantidadAparatos + 1 elements;
// element 0 is never used.
struct StoredSettings {
    Tconfig Config;
    std::vector<TarrayConfig> ArrayConfig;
    std::vector<TGindividual> Gindividual;
    std::vector<TGcombinada> Gcombinada;
    std::vector<TAvanzadas1> Avanzadas1;
    std::vector<Tavanzadas2> Avanzadas2;
    QString RutaIni;  // <program folder>/MVdatos/Movira.ini
    QString RutaBase; // open database file
};
