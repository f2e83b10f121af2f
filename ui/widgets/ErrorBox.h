#pragma once
// The standard error box: what an event handler could not do, with the application's title.
#include <QString>

#include "TavrelVersion.h"

inline constexpr const char* APP_TITLE = "Tavrel " TAVREL_VERSION;

// Stop icon, one OK button, the application title as caption.
void ShowErrorBox(const QString& message);
// The message of the exception being handled: what() of a standard exception, "" otherwise.
QString CurrentExceptionMessage();
