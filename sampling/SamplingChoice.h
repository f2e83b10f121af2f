#pragma once
// What the operator chose in "采样参数设置": whether the entry holds a period or a frequency,
// and which of the mode's two units it is in. The values are the controls' indices.

// RadioGroup1.
enum class SamplingMode {
    Period = 0,     // "设时间"
    Frequency = 1,  // "设频率"
};

// ComboBox1: the second unit of each mode is a thousand times the first.
enum class SamplingUnit {
    Base = 0,          // "us" or "kHz"
    Thousandfold = 1,  // "ms" or "MHz"
};
