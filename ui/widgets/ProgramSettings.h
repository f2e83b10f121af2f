#pragma once
// The settings file the windows keep their state in (~/.config/tavrel/tavrel.conf), each window
// in a group of its own.
#include <QSettings>

inline QSettings ProgramSettings() { return QSettings(QSettings::UserScope, "tavrel", "tavrel"); }
