#pragma once
// The rules behind choosing and creating a database: the recent-database
// list "Bases.lst" in the program folder, the name of a new database and the
// copy of the template "Modelo.mod" it starts as.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// Line 1 of the list; it stands for browsing for a file.
inline const QString MoreFilesEntry = QStringLiteral("<Mas archivos>");
// The data folder's name; only databases below a folder of this name (any
// letter case) are remembered in the list.
inline const QString DataFolderName = QStringLiteral("MVdatos");

QString basesListPath(const QString& programDir);  // <program>/Bases.lst
QString dataFolderPath(const QString& programDir); // <program>/MVdatos
// The template: <program>/Modelo.mod when it is there, else the one installed
// beside the executable.
QString templatePath(const QString& programDir);

// Reads the list: UTF-8 when the bytes are valid UTF-8, else Latin-1, as the
// INI file is read. A missing or unreadable file gives "<Mas archivos>" alone;
// line 1 is always "<Mas archivos>" and blank lines are skipped.
QStringList readBasesList(const QString& path);
// Writes the whole list in UTF-8, every line ended by CR LF, replacing the file.
// Returns false when the file cannot be written.
bool writeBasesList(const QString& path, const QStringList& items);

// The accept step's rule: appends path unless an item equals it ignoring
// letter case, and only when it contains "MVdatos" in any case. An empty path
// never does. Returns whether it was appended.
bool addRecent(QStringList& items, const QString& path);

// The path of a new database: folder + separator + name, with ".mdb" appended
// unless the whole path already contains ".mdb" (in this letter case).
QString newDatabaseName(const QString& folder, const QString& name);

enum class CopyResult { Copied, TemplateMissing, TemplateInvalid, Failed };
// What keeps the template from serving: TemplateMissing, or TemplateInvalid
// (TDatabase::checkFile refuses it) with the reason in *reason; nothing when
// it serves. Reads the template only.
std::optional<CopyResult> templateProblem(const QString& templateFile, QString* reason = nullptr);
// Copies the template byte for byte to target. Never replaces a file: an
// existing target gives Failed and is left as it was. The copy is writable
// by its owner even when the template is read-only.
CopyResult copyTemplate(const QString& templateFile, const QString& target);

// A new database as a copy of the template. The template is checked first
// (TDatabase::checkFile): one that is no database, or lacks a table, gives
// TemplateInvalid with the reason in *reason, and nothing is created. Else as
// copyTemplate.
CopyResult createFromTemplate(const QString& templateFile, const QString& target,
                              QString* reason = nullptr);

// How many names renameToBackup tries: the dated one, then with -1 .. -99.
inline constexpr int BackupNameTries = 100;
// Moves file aside, never replacing anything, so that its name can be used
// again: to <file>.YYYYMMDD-HHMMSS.bak beside it (the local time now), or
// <file>.YYYYMMDD-HHMMSS-1.bak, -2 ... when that name is taken. SQLite's side
// files (-journal, -wal, -shm) go with it under the backup's name: left
// behind, a hot journal would be played into the next file of that name.
// Returns the backup's path; empty when the file could not be moved, with the
// reason in *reason, and then every file is where it was.
QString renameToBackup(const QString& file, const QDateTime& now = QDateTime::currentDateTime(),
                       QString* reason = nullptr);
