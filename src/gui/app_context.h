#pragma once
// What a window of the program may reach: the model, the serial link, the
// acquisition session, the database, the recorder and the registry of open
// data windows. Windows are handed this instead of the main window, so that
// they depend on the core and not on each other. Every member outlives the
// windows.

class AcquisitionSession;
class EventJournal;
class InstrumentModel;
class TDatabase;
class TMoviraComm;
class TRecorder;
class WindowRegistry;

struct AppContext {
    InstrumentModel& model;
    TMoviraComm& link;
    AcquisitionSession& session;
    TDatabase& database;
    TRecorder& recorder;
    WindowRegistry& windows;
    // The station's journal of events (operator changes go in here).
    EventJournal& journal;

    // Whether the table windows may change rows: not when the settings keep
    // them read-only, nor when the database can only be looked at.
    bool tablesReadOnly() const;
};
