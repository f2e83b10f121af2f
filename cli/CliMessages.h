#pragma once
// tavrel-cli's texts, each written once: the usage of the program and of each command, and the
// lines that report the analyzer's and the files' failures.
#include <optional>
#include <string>

#include "AnalyzerSession.h"

// The whole --help of the program, with the exit codes.
std::string ProgramUsage();
// "03eb": a number in hexadecimal with at least `digits` digits.
std::string Hex(int value, int digits);
// "tavrel-cli COMMAND --help"; nullopt for decode, which has its own, and for unknown commands.
std::optional<std::string> CommandUsage(const std::string& command);

inline constexpr const char* UDEV_RULE = "60-tavrel-logic-analyzer.rules";

// "MESSAGE (see tavrel-cli --help)" or "(see tavrel-cli COMMAND --help)".
std::string UsageError(const std::string& message, const std::string& command = "");

std::string NoAnalyzerText();
// Why the analyzer could not be opened (for every outcome but Connected).
std::string OpenFailureText(const ConnectResult& result);
std::string DisconnectedText(const std::string& during);
std::string TransferText(const Transfer& t);
// "N failed transfers in a row" or "the time limit of S s".
std::string RepeatEndText(const RepeatOutcome& r, const RepeatBound& bound);
std::string InterruptedText(const std::string& while_);
