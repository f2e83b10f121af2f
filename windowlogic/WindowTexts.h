#pragma once
// What the main window's commands tell the operator: the boxes' texts and captions and the
// run-log lines of connecting, sampling, the capture commands and the file commands, in the
// window's language.
#include <cstdint>
#include <string>

#include "DeviceState.h"

inline constexpr const char* CAPTION_ERROR = "错误";
// Caption of the confirmations.
inline constexpr const char* CAPTION_OK = "OK";

inline constexpr const char* MSG_NOT_CONNECTED = "硬件未连接";
inline constexpr const char* LOG_PERMISSION_DENIED =
    "找到分析仪，但当前用户无权打开它：请安装 udev 规则 60-tavrel-logic-analyzer.rules"
    "（见 README“设备权限”），然后重新插拔分析仪";
inline constexpr const char* LOG_IN_USE = "分析仪正被另一个程序使用：请先关闭那个程序，再按“连接”";
inline constexpr const char* LOG_DISCONNECTED = "分析仪已断开：重新接上后按“连接”即可继续";

inline constexpr const char* MSG_TIMEBASE_REFUSED = "错误";
inline constexpr const char* MSG_TIMEBASE_ACCEPTED = "OK";
inline constexpr const char* MSG_TIMEBASE_NO_REPLY = "采样参数发送失败：分析仪无有效应答";

inline constexpr const char* MSG_BUSY = "采样忙，请稍后重试";
inline constexpr const char* MSG_MEMTEST_FINISHED = "MEMTEST FINISHED";
inline constexpr const char* MSG_MEMTEST_UNFINISHED = "存储器测试未完成：分析仪在规定时间内未报告结果";

// "采集并显示": the picture menu's action (F5) and its run-log lines.
inline constexpr const char* ACTION_CAPTURE_AND_SHOW = "采集并显示";
inline constexpr const char* LOG_CAPTURE_AND_SHOW_STOPPED = "采集并显示已停止（Esc）";
// What "采集并显示" does at each step, for the windows that follow it (the main window's run log
// and boxes keep their own texts).
std::string StepSamplingText(std::int64_t expectedMicros);
std::string StepReadingBackText(int chunksDone, int chunks);
inline constexpr const char* STEP_SHOWN = "新的采集已显示";
inline constexpr const char* STEP_STOPPED = "采集已停止";
inline constexpr const char* STEP_NOT_DONE = "采集未完成（见主窗口）";
inline constexpr const char* LOG_CAPTURE_NOT_FINISHED =
    "采集未在预计时间内结束，已停止等待：可按“状态回报”查看分析仪状态，或按“回传数据”读回已采到的部分";
inline constexpr const char* LOG_SETTING_UNCONFIRMED = "分析仪未确认采样参数，采集并显示已停止";

inline constexpr const char* MSG_SAVE_FAILED = "无法保存采集文件 ";
inline constexpr const char* MSG_OPEN_FAILED = "无法打开采集文件 ";
inline constexpr const char* LOG_SAVED = "已保存采集文件 ";
inline constexpr const char* LOG_OPENED = "已打开采集文件 ";
inline constexpr const char* LOG_HISTORY_FAILED = "采集未能存入历史：";
inline constexpr const char* LOG_HISTORY_OFF = "采集历史已关闭：未设置 XDG_DATA_HOME 或 HOME";

// Why a file too long for the windows is not opened.
std::string TooLongForWindowText(std::uint64_t samples);
// Run-log line once the main window's segment of a long recording settles: "显示第 1000000–1032767
// 个样本（共 5000000 个）", sample numbers from 0 as the labels count them.
std::string SegmentShownLine(std::uint64_t first, std::uint64_t last, std::uint64_t total);
// The part of an opened file the main window shows: its first `shown` samples of `total`, and
// channels 1-8 of more: "主窗口显示样本 0–32767，共 100000 个，通道 1–8，共 16 个".
std::string ShownPartText(std::uint64_t shown, std::uint64_t total, int channels);

// Run-log line after a read-back in which some chunks came back failed or short.
std::string ReadBackIncompleteLine(int chunks, int incompleteChunks);

// Run-log line of "状态回报" for a device state.
const char* StatusLogLine(DeviceState state);
// The same for byte 0 of the status reply; nullptr for a code that names no state.
const char* StatusLogLine(std::uint8_t code);
