#pragma once
// The main window as the decoder window's tests use it: the emulated capture on screen, and
// "协议解码…" pressed in the picture's menu.
#include <QAction>
#include <QMenu>
#include <QSignalSpy>

#include "DecoderWindow.h"
#include "EmulatedAnalyzer.h"
#include "TForm1.h"
#include "support/MainControls.h"
#include "support/ScreenSamples.h"

// The emulated analyzer's capture at 0.66 us, as a read-back leaves it.
inline void ShowEmulatedCapture(TForm1& form)
{
    PutSamples(form.Logic().screen, EmulatedAnalyzer::Signals(1, 3), EMULATED_SETTING);
}

// Presses "协议解码…"; the decoder window it shows, or null.
inline DecoderWindow* PressDecoderMenu(TForm1& form)
{
    for (QAction* action : Controls(form).ImageMenu->actions())
        if (action->text() == QString::fromUtf8("协议解码…"))
            action->trigger();
    return form.findChild<DecoderWindow*>("DecoderWindow");
}

// Waits for the window's list of decoders, which is read off its thread.
inline bool WaitForList(DecoderWindow* window)
{
    QSignalSpy listed(window, &DecoderWindow::DecodersListed);
    return window->Listed() || listed.wait(60000);
}

// Presses "协议解码…" and waits for the window's list.
inline DecoderWindow* OpenFromMenu(TForm1& form)
{
    DecoderWindow* window = PressDecoderMenu(form);
    if (window)
        WaitForList(window);
    return window;
}
