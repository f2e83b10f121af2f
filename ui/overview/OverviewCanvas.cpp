/*
 * Holds what the overview shows and turns mouse, wheel and key input into range moves, row scrolls
 * and signals for its owner. Every change below the cursors goes through Changed, which marks the
 * kept picture base_ stale, asks for a repaint and reports the rows. paintEvent redraws base_ only
 * when it is stale or the size changed, then paints the cursors over it, so a cursor move costs no
 * trace drawing. A drawing first lays the flat areas and the traces as rectangle layers, then lets
 * the painters draw over them. Row layout is worked out from height, font and shown_ each time it
 * is asked for.
 */
#include "OverviewCanvas.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>

#include "ChannelMeasurements.h"
#include "ImagePixels.h"
#include "LayerPainting.h"
#include "OverviewTraces.h"

namespace {
// One wheel step in angleDelta units; finer wheels send parts of it, which wheelEvent adds up.
constexpr int NOTCH = QWheelEvent::DefaultDeltasPerStep;

std::string DecimalSeparator() { return QLocale::system().decimalPoint().toStdString(); }
}  // namespace

OverviewCanvas::OverviewCanvas(QWidget* parent)
    : QWidget(parent),
      ruler_(DecimalSeparator(), fontMetrics().horizontalAdvance(QStringLiteral("000.000 ms")) + 16),
      cursors_(DecimalSeparator())
{
    // paintEvent draws base_ over the whole widget, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves arrive only with a button held, which is when drags are followed.
    setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    // Room for the names plus 64 columns and every default channel at the least row height.
    setMinimumSize(NAME_WIDTH + 64, TraceTop() + CHANNEL_COUNT * MIN_ROW_HEIGHT);
    setAccessibleName(QString::fromUtf8("全局波形"));
    setAccessibleDescription(QString::fromUtf8("全局波形，顶部为时间标尺；左键放置光标A，拖动平移，右键或Shift+左键放置光标B，"
                                               "顶部条带中点击或拖动移动主视图，滚轮或 +/− 缩放，方向键平移，"
                                               "Home/End 到开头/结尾，右键点击通道名：显示或隐藏通道"));
}

void OverviewCanvas::SetSummary(const CaptureSummary* summary, std::vector<const CaptureSummary*> further,
                                int channelCount)
{
    summary_ = summary;
    groups_ = {summary};
    groups_.insert(groups_.end(), further.begin(), further.end());
    // Between 8 and 8 per summary; for example, one summary plus two further ones with 30 asked
    // gives 24.
    channelCount_ = std::clamp(channelCount, CHANNEL_COUNT, static_cast<int>(groups_.size()) * CHANNEL_COUNT);
    range_.ShowAll(summary_ ? summary_->SampleCount() : 0);
    // Forced true, so the picture and listeners update even when the range came out the same.
    RangeMoved(true);
}

void OverviewCanvas::SetPeriodUs(double periodUs)
{
    ruler_.SetPeriodUs(periodUs);
    cursors_.SetPeriodUs(periodUs);
    Changed();
}

void OverviewCanvas::SetNames(std::span<const std::string> names)
{
    names_.SetNames(names);
    Changed();
}

void OverviewCanvas::SetMainView(int firstSample, int count, int markerSample)
{
    mainView_ = {firstSample, count, markerSample};
    Changed();
}

void OverviewCanvas::SetCursors(std::optional<int> a, std::optional<int> b)
{
    cursorA_ = a;
    cursorB_ = b;
    // Only a repaint: the cursors go over the kept picture, which stays valid.
    update();
}

void OverviewCanvas::SetSelectedChannel(int channel)
{
    selected_ = channel;
    Changed();
}

void OverviewCanvas::SetShownChannels(std::uint64_t shown)
{
    shown_ = shown;
    Changed();
}

void OverviewCanvas::SetDecodedRowCount(int rows)
{
    decodedRowCount_ = std::max(rows, 0);
    Changed();
}

void OverviewCanvas::SetDecodedRows(std::vector<DecodedRow> rows)
{
    decoded_ = std::move(rows);
    // The count follows the rows given, replacing any count set before.
    SetDecodedRowCount(static_cast<int>(decoded_.size()));
}

int OverviewCanvas::DecodedRowAtY(int y) const
{
    return DecodedRowsPainter::RowAtY(Frame(width(), height()), static_cast<int>(decoded_.size()), y);
}

std::optional<DecodedHit> OverviewCanvas::DecodedAt(QPoint at) const
{
    return DecodedRowsPainter::HitAt(Frame(width(), height()), decoded_, at);
}

// Row height 0 and every shown channel: the geometry serves only to count rows, scroll aside.
int OverviewCanvas::RowCount() const { return OverviewGeometry{NAME_WIDTH, TraceTop(), 0, shown_, channelCount_}.RowCount(); }

int OverviewCanvas::RowsHeight() const { return height() - TraceTop() - decodedRowCount_ * DECODED_ROW_HEIGHT; }

// A row is never lower than the font's line plus 4 pixels.
int OverviewCanvas::MinRowHeight() const { return std::max(MIN_ROW_HEIGHT, fontMetrics().height() + 4); }

int OverviewCanvas::RowsInView() const
{
    // At least one row even in a window too low, and never more than there are; for example, 200
    // pixels over 20-pixel rows gives 10, cut to 6 when there are only 6 rows.
    return std::min(RowCount(), std::max(RowsHeight() / MinRowHeight(), 1));
}

std::uint64_t OverviewCanvas::ChannelsInView() const
{
    const OverviewGeometry all{NAME_WIDTH, TraceTop(), 0, shown_, channelCount_};
    const int first = FirstRow(), end = first + RowsInView();
    std::uint64_t inView = 0;
    // Rows are numbered without scrolling; a channel is in view when its row is in [first, first +
    // RowsInView). With first 2 and 3 in view, that is rows 2, 3 and 4.
    for (int c = 0; c < channelCount_; ++c)
        if (const int row = all.RowOf(c); row >= first && row < end)
            inView |= std::uint64_t{1} << c;
    return inView;
}

// An even share of the height; for example, 200 / 6 gives 33, leaving 2 pixels unused below.
int OverviewCanvas::RowHeight() const { return std::max(RowsHeight() / std::max(RowsInView(), 1), 1); }

void OverviewCanvas::SetFirstRow(int row)
{
    const int first = std::clamp(row, 0, RowCount() - RowsInView());
    // An unchanged first row neither redraws nor reports.
    if (first == firstRow_)
        return;
    firstRow_ = first;
    Changed();
}

void OverviewCanvas::RevealChannel(int channel)
{
    const int row = OverviewGeometry{NAME_WIDTH, TraceTop(), 0, shown_, channelCount_}.RowOf(channel);
    if (row < 0)
        return;
    // Scrolls the least: a row above becomes the first, a row below the last. With first 0, 4 in
    // view and row 6, the first becomes 3.
    if (row < FirstRow())
        SetFirstRow(row);
    else if (row >= FirstRow() + RowsInView())
        SetFirstRow(row - RowsInView() + 1);
}

void OverviewCanvas::TellRows()
{
    const std::array<int, 3> rows{FirstRow(), RowsInView(), RowCount()};
    // Starting at -1 each, toldRows_ makes the first call always report.
    if (rows == toldRows_)
        return;
    toldRows_ = rows;
    emit rowsChanged();
}

DrawnTexts OverviewCanvas::Drawn() const
{
    DrawnTexts all;
    // In the order names, ruler, decoded rows, cursors; the strip draws no text.
    for (const DrawnTexts* part : {&names_.Drawn(), &ruler_.Drawn(), &decodedRows_.Drawn(), &cursors_.Drawn()})
        all.insert(all.end(), part->begin(), part->end());
    return all;
}

// The range's methods return whether it moved; only then is it redrawn and reported.
void OverviewCanvas::SetRange(int first, int count) { RangeMoved(range_.Set(first, count, Columns())); }

void OverviewCanvas::ZoomToSpan(int a, int b) { RangeMoved(range_.ZoomToSpan(a, b, Columns())); }

void OverviewCanvas::ZoomAt(int steps, int x) { RangeMoved(range_.ZoomAt(steps, x - NAME_WIDTH, Columns())); }

void OverviewCanvas::Pan(int samples) { RangeMoved(range_.Pan(samples, Columns())); }

void OverviewCanvas::Reveal(int sample) { RangeMoved(range_.Reveal(sample, Columns())); }

void OverviewCanvas::RangeMoved(bool moved)
{
    if (!moved)
        return;
    Changed();
    emit rangeChanged();
}

int OverviewCanvas::SampleAtX(int x) const { return range_.SampleAtColumn(x - NAME_WIDTH, Columns()); }

int OverviewCanvas::ChannelAtY(int y) const
{
    // Above the rows' top there is no channel; below it the row index counts from the first row in
    // view.
    if (y < TraceTop())
        return -1;
    return Geometry().ChannelAt((y - TraceTop()) / RowHeight());
}

void OverviewCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A narrower window may leave fewer samples than columns; a lower one fewer rows in view.
    SetRange(range_.First(), range_.Count());
    // Needed apart from SetRange, which reports the rows only when the range moved, while a new
    // height can change the rows in view anyway.
    TellRows();
}

void OverviewCanvas::Changed()
{
    baseValid_ = false;
    update();
    TellRows();
}

void OverviewCanvas::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange ||
        event->type() == QEvent::StyleChange) {
        // The next paint draws with the new colours and font; the names are laid out again by
        // their own font check.
        baseValid_ = false;
        TellRows();  // a larger font makes rows higher
    }
    QWidget::changeEvent(event);
}

OverviewFrame OverviewCanvas::Frame(int width, int height) const
{
    // Only the size comes from the arguments: range, map and row layout are the widget's own.
    return {width, height, Empty(), Map(), Geometry(), decodedRowCount_};
}

void OverviewCanvas::Render(QImage& image)
{
    // Draws into the given image, leaving base_ and its validity as they were.
    DrawBelowCursors(image);
    QPainter painter(&image);
    cursors_.Paint(painter, Frame(image.width(), image.height()), cursorA_, cursorB_);
}

// On the screen everything but the cursors is kept and drawn again only when something of it
// changed: a cursor that moves repaints over the kept picture.
void OverviewCanvas::UpdateBase(QSize size)
{
    if (baseValid_ && base_.size() == size)
        return;
    if (base_.size() != size)
        base_ = QImage(size, QImage::Format_RGB32);
    DrawBelowCursors(base_);
    baseValid_ = true;
}

void OverviewCanvas::DrawBelowCursors(QImage& image)
{
    const OverviewFrame frame = Frame(image.width(), image.height());
    LayBelowCursors(frame);
    // Straight into the pixels: QPainter hands fills this large to its thread pool, which costs
    // more than the fill.
    FillLayers(PixelsOf(image), layers_.Layers());
    // With nothing to show only the flat layers are filled, and the ruler is cleared instead of
    // painted.
    if (frame.empty) {
        ruler_.Clear();
        return;
    }
    QPainter painter(&image);
    PaintBelowCursors(painter, frame);
}

void OverviewCanvas::Paint(QPainter& painter)
{
    const OverviewFrame frame = Frame(width(), height());
    LayBelowCursors(frame);
    // The layers go in as filled paths, in the order laid, so later ones lie over earlier ones.
    PaintLayers(painter, layers_.Layers());
    if (frame.empty)
        return;
    PaintBelowCursors(painter, frame);
    cursors_.Paint(painter, frame, cursorA_, cursorB_);
}

void OverviewCanvas::LayBelowCursors(const OverviewFrame& frame)
{
    // Laid afresh at each drawing, in the order they are to cover each other.
    layers_.Clear();
    names_.Lay(layers_, frame, palette().window().color().rgb());
    strip_.Lay(layers_, frame);
    ruler_.Lay(layers_, frame);
    // The main view's samples on a shaded background, laid with the traces at no extra cost.
    const std::span<const CaptureSummary* const> groups = frame.empty ? std::span<const CaptureSummary* const>{} : groups_;
    // An empty frame passes no summaries and no band to the traces.
    const ShadedColumns band = frame.empty ? ShadedColumns{} : MainViewStripPainter::Band(frame.map, mainView_);
    LayOverviewTraces(layers_, groups, frame.map, frame.geometry, OverviewColors{}, frame.width, frame.height, levels_, band);
    decodedRows_.Lay(layers_, frame);
}

void OverviewCanvas::PaintBelowCursors(QPainter& painter, const OverviewFrame& frame)
{
    // The strip comes after the names and decoded rows, so the marker's line crosses them.
    names_.Paint(painter, frame, selected_, palette());
    decodedRows_.Paint(painter, frame, decoded_, palette());
    strip_.Paint(painter, frame, mainView_);
    ruler_.Paint(painter, frame);
}

bool OverviewCanvas::event(QEvent* event)
{
    // A decoded row's label tells the run it belongs to, whose label may not fit.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        // Only in the names' column; a decoded row's label goes before a channel's name.
        const int row = help->pos().x() < NAME_WIDTH ? DecodedRowAtY(help->pos().y()) : -1;
        const int channel = help->pos().x() < NAME_WIDTH && row < 0 ? ChannelAtY(help->pos().y()) : -1;
        if (row >= 0) {
            const DecodedRow& r = decoded_[static_cast<std::size_t>(row)];
            QToolTip::showText(help->globalPos(), r.label + "\n" + r.runLabel, this);
        } else if (channel >= 0) {
            // A channel's whole name, and its number, which the column does not show.
            QToolTip::showText(help->globalPos(),
                               QString::fromUtf8("%1\n通道 %2").arg(names_.Name(channel)).arg(channel + 1), this);
        } else {
            QToolTip::hideText();
            // Outside a label or a name, any tooltip is hidden.
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void OverviewCanvas::paintEvent(QPaintEvent*)
{
    UpdateBase(size());
    QPainter painter(this);
    painter.drawImage(0, 0, base_);
    cursors_.Paint(painter, Frame(width(), height()), cursorA_, cursorB_);
}

void OverviewCanvas::mousePressEvent(QMouseEvent* event)
{
    if (Empty())
        return;
    const QPoint at = event->position().toPoint();
    // In the names' column a click only picks the channel of that row.
    const int channel = ChannelAtY(at.y());
    if (at.x() < NAME_WIDTH) {
        if (channel >= 0)
            emit channelPicked(channel);
        return;
    }
    const int sample = SampleAtX(at.x());
    if (at.y() < STRIP_HEIGHT) {
        if (event->button() == Qt::LeftButton) {
            drag_ = Drag::MainView;
            // A left press in the strip moves the main view at once and keeps following the drag.
            emit navigateTo(sample);
        }
        return;
    }
    const bool b = event->button() == Qt::RightButton ||
                   (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier));
    if (event->button() == Qt::LeftButton && !b) {
        // A click places cursor A at its release, a drag pans; on the ruler always a drag.
        drag_ = at.y() < TraceTop() ? Drag::Pan : Drag::Pending;
        pressAt_ = at;
        // The pan is measured from the range at the press, not added up move by move.
        pressFirst_ = range_.First();
        return;
    }
    // A right or Shift+left press on the ruler, and any other button, does nothing.
    if (!b || at.y() < TraceTop())
        return;
    // Cursor B is placed at the press; cursor A only at a release without a drag.
    if (channel >= 0)
        emit channelPicked(channel);
    // Shift places it where it falls; otherwise near an edge it snaps to the edge.
    emit cursorPlaced(1, (event->modifiers() & Qt::ShiftModifier) ? sample : Snapped(channel, sample));
}

int OverviewCanvas::Snapped(int channel, int sample) const
{
    if (channel < 0 || channel >= channelCount_)
        return sample;
    const ChannelGroups groups{groups_, channelCount_};
    // SNAP_PIXELS columns in samples: 10000 samples over 500 columns gives 5 × 10000 / 500 = 100.
    // The 64-bit product keeps a long range from overflowing.
    const int radius = static_cast<int>(std::int64_t{SNAP_PIXELS} * range_.Count() / Columns());
    return NearestEdge(groups, channel, sample, radius).value_or(sample);
}

void OverviewCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (drag_ == Drag::MainView) {
        emit navigateTo(SampleAtX(at.x()));
        return;
    }
    // A press turns into a pan once it has moved the system's drag distance.
    if (drag_ == Drag::Pending && (at - pressAt_).manhattanLength() >= QApplication::startDragDistance())
        drag_ = Drag::Pan;
    if (drag_ == Drag::Pan) {
        // Pixels to samples: dragging 50 pixels right with 10000 samples over 500 columns gives
        // 1000, and the range starts 1000 earlier, so the traces follow the pointer.
        const std::int64_t moved = std::int64_t{at.x() - pressAt_.x()} * range_.Count() / Columns();
        SetRange(pressFirst_ - static_cast<int>(moved), range_.Count());
    }
}

void OverviewCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (drag_ == Drag::Pending && event->button() == Qt::LeftButton) {
        // A click on an annotation picks it and places no cursor.
        if (const std::optional<DecodedHit> hit = DecodedAt(pressAt_)) {
            drag_ = Drag::None;
            const AnnotationStore& store = *decoded_[static_cast<std::size_t>(hit->row)].store;
            const auto inCapture = [this](std::uint64_t s) {
                // Keeps a store's 64-bit position within the capture: end 12000 in a capture of
                // 10000 samples gives 9999, and an empty capture gives 0.
                return static_cast<int>(std::min<std::uint64_t>(s, static_cast<std::uint64_t>(std::max(SampleCount() - 1, 0))));
            };
            emit annotationPicked(inCapture(store.Start(hit->annotation)), inCapture(store.End(hit->annotation)));
            return;
        }
        const int channel = ChannelAtY(pressAt_.y());
        if (channel >= 0)
            emit channelPicked(channel);
        const int sample = SampleAtX(pressAt_.x());
        // Shift is read at the release, not at the press.
        emit cursorPlaced(0, (event->modifiers() & Qt::ShiftModifier) ? sample : Snapped(channel, sample));
    }
    drag_ = Drag::None;
}

void OverviewCanvas::wheelEvent(QWheelEvent* event)
{
    // Accepted even with nothing shown, so the wheel is not passed to the parent.
    event->accept();
    if (Empty())
        return;
    const QPoint delta = event->angleDelta();
    pendingDelta_ += delta.y() != 0 ? delta.y() : delta.x();
    // The remainder is kept: two deltas of 60 make one step, and -150 gives -1 with -30 left.
    const int notches = pendingDelta_ / NOTCH;
    pendingDelta_ -= notches * NOTCH;
    if (notches == 0)
        return;
    // Over the names below the ruler the wheel scrolls rows, upward for a forward turn; Shift pans
    // a tenth of the range a step.
    if (event->position().x() < NAME_WIDTH && event->position().y() >= TraceTop())
        ScrollRows(-notches);
    else if (event->modifiers() & Qt::ShiftModifier)
        Pan(-notches * std::max(range_.Count() / 10, 1));
    else
        ZoomAt(notches, static_cast<int>(event->position().x()));
}

int OverviewCanvas::ZoomX() const
{
    // Key events have no position, so the pointer's comes from QCursor.
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    return rect().contains(pointer) && pointer.x() >= NAME_WIDTH ? pointer.x() : NAME_WIDTH + Columns() / 2;
}

void OverviewCanvas::keyPressEvent(QKeyEvent* event)
{
    const int count = range_.Count();
    // Shift moves by the whole range, otherwise by a tenth, at least one sample.
    const int step = event->modifiers() & Qt::ShiftModifier ? count : std::max(count / 10, 1);
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        ZoomAt(1, ZoomX());
        break;
    case Qt::Key_Minus:
        ZoomAt(-1, ZoomX());
        break;
    case Qt::Key_Left:
        Pan(-step);
        break;
    case Qt::Key_Right:
        Pan(step);
        break;
    case Qt::Key_Home:
        SetRange(0, count);
        break;
    case Qt::Key_End:
        SetRange(SampleCount() - count, count);
        break;
    case Qt::Key_Up:
        ScrollRows(-1);
        break;
    case Qt::Key_Down:
        ScrollRows(1);
        break;
    case Qt::Key_PageUp:
        ScrollRows(-RowsInView());
        break;
    case Qt::Key_PageDown:
        ScrollRows(RowsInView());
        break;
    default:
        // Keys not handled go on to QWidget and are not accepted here.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void OverviewCanvas::contextMenuEvent(QContextMenuEvent* event)
{
    // On the traces the right button places cursor B; the menu belongs to the names.
    if (event->pos().x() >= NAME_WIDTH) {
        // Ignored over the traces, where the right button places cursor B instead.
        event->ignore();
        return;
    }
    if (const int row = DecodedRowAtY(event->pos().y()); row >= 0) {
        emit decodedRowMenuRequested(decoded_[static_cast<std::size_t>(row)].runId, event->globalPos());
        return;
    }
    // A click above the rows asks with channel -1.
    emit channelMenuRequested(ChannelAtY(event->pos().y()), event->globalPos());
}
