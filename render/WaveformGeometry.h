#pragma once
// Geometry of the waveform picture, in image pixels: where the view draws, and where the
// capture state's marker starts.
inline constexpr int TRACE_LEFT_X = 3;        // left edge of the first visible sample; origin of the marker offset
inline constexpr int FIRST_BASELINE_Y = 30;   // low level of row D1
inline constexpr int ROW_PITCH = 30;          // between the baselines of neighbouring rows
inline constexpr int HIGH_RISE = 10;          // a high level stands this far above its baseline
inline constexpr int TRACE_PEN_WIDTH = 2;
inline constexpr int MARKER_PEN_WIDTH = 1;
