/*
 * Keeps references to the window operations and capture state, which must outlive the view.
 */
#include "WaveformView.h"

WaveformView::WaveformView(WindowOps& window, CaptureState& state) : window_(window), state_(state) {}

void WaveformView::ShowData() {}
