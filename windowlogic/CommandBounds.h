#pragma once
// What the operator is told when a repeated request reaches its bound, or a read-back comes
// back with holes. The bounds themselves belong to the analyzer session (device/RequestBounds.h).
#include <string>

#include "DeviceLink.h"
#include "RequestBounds.h"

// Caption of the confirmations; failures use CAPTION_ERROR.
inline constexpr const char* CAPTION_OK = "OK";

inline constexpr const char* MSG_TIMEBASE_NO_REPLY = "采样参数发送失败：分析仪无有效应答";
inline constexpr const char* MSG_MEMTEST_UNFINISHED = "存储器测试未完成：分析仪在规定时间内未报告结果";

// Run-log line after a read-back in which some chunks came back failed or short.
std::string ReadBackIncompleteLine(int chunks, int incompleteChunks);
