#include "OverviewCanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

namespace {
const QColor STRIP_COLOR(236, 236, 236);
const QColor BAND_COLOR(255, 190, 0);
const QColor MARKER_LINE(0, 128, 0);  // the main view's marker colour
const QColor CURSOR_COLORS[2] = {QColor(210, 0, 0), QColor(160, 0, 200)};
const char* const CURSOR_NAMES[2] = {"A", "B"};
constexpr int NOTCH = QWheelEvent::DefaultDeltasPerStep;
}  // namespace

OverviewCanvas::OverviewCanvas(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(NAME_WIDTH + 64, STRIP_HEIGHT + CHANNEL_COUNT * MIN_ROW_HEIGHT);
    setAccessibleName(QString::fromUtf8("全局波形"));
    SetNames(DefaultChannelNames());
    for (int i = 0; i < 2; ++i)
        cursorNames_[i].setText(QString::fromLatin1(CURSOR_NAMES[i]));
    setAccessibleDescription(QString::fromUtf8("八个通道的全局波形；左键放置光标A，右键或Shift+左键放置光标B，"
                                               "顶部条带中点击或拖动移动主视图，滚轮缩放"));
}

void OverviewCanvas::SetSummary(const CaptureSummary* summary)
{
    summary_ = summary;
    first_ = 0;
    count_ = SampleCount();
    update();
    emit rangeChanged();
}

void OverviewCanvas::SetNames(const ChannelNames& names)
{
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        names_[c].setText(QString::fromStdString(names[c]));
        names_[c].setTextWidth(NAME_WIDTH - 8);
    }
    update();
}

void OverviewCanvas::SetMainView(int firstSample, int count, int markerSample)
{
    bandFirst_ = firstSample;
    bandCount_ = count;
    marker_ = markerSample;
    update();
}

void OverviewCanvas::SetCursors(std::optional<int> a, std::optional<int> b)
{
    cursorA_ = a;
    cursorB_ = b;
    update();
}

void OverviewCanvas::SetSelectedChannel(int channel)
{
    selected_ = channel;
    update();
}

void OverviewCanvas::SetRange(int first, int count)
{
    const int total = SampleCount();
    count = std::clamp(count, MinimumCount(), total);
    first = std::clamp(first, 0, total - count);
    if (first == first_ && count == count_)
        return;
    first_ = first;
    count_ = count;
    update();
    emit rangeChanged();
}

int OverviewCanvas::SampleAtX(int x) const
{
    return Map().FirstSample(std::clamp(x - NAME_WIDTH, 0, Columns() - 1));
}

int OverviewCanvas::XOfSample(int sample) const { return NAME_WIDTH + Map().ColumnOf(sample); }

void OverviewCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A narrower window may leave fewer samples than columns.
    SetRange(first_, count_);
}

void OverviewCanvas::Render(QImage& image)
{
    // The plain areas straight into the pixels: QPainter hands fills this large to its thread pool,
    // which costs more than the fill.
    const PixelImage pixels{reinterpret_cast<std::uint32_t*>(image.bits()), image.width(), image.height(),
                            static_cast<int>(image.bytesPerLine() / 4)};
    const std::uint32_t nameBackground = palette().window().color().rgb();
    for (int y = 0; y < image.height(); ++y) {
        std::uint32_t* row = pixels.pixels + static_cast<std::ptrdiff_t>(y) * pixels.stride;
        std::fill_n(row, std::min(NAME_WIDTH, image.width()), nameBackground);
        if (y < STRIP_HEIGHT && image.width() > NAME_WIDTH)
            std::fill(row + NAME_WIDTH, row + image.width(), STRIP_COLOR.rgb());
    }
    const OverviewGeometry geometry = Geometry();
    if (!summary_ || count_ == 0) {
        QPainter(&image).fillRect(NAME_WIDTH, STRIP_HEIGHT, image.width() - NAME_WIDTH, image.height() - STRIP_HEIGHT,
                                  Qt::white);
        return;
    }
    // The main view's samples on a shaded background, drawn with the traces at no extra cost.
    // At least one column wide, however many samples a column holds.
    ShadedColumns band;
    if (bandCount_ > 0) {
        const ColumnMap map = Map();
        band.first = map.ColumnOf(bandFirst_);
        band.end = std::max(map.ColumnOf(bandFirst_ + bandCount_), band.first + 1);
        band.first = std::clamp(band.first, 0, map.columns);
        band.end = std::clamp(band.end, band.first, map.columns);
    }
    DrawOverviewTraces(pixels, *summary_, Map(), geometry, OverviewColors{}, levels_, band);

    QPainter painter(&image);
    const int traceBottom = STRIP_HEIGHT + CHANNEL_COUNT * geometry.rowHeight;
    // The channel names, the picked one set off.
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        const QRect row(0, STRIP_HEIGHT + c * geometry.rowHeight, NAME_WIDTH - 4, geometry.rowHeight);
        if (c == selected_)
            painter.fillRect(row, palette().highlight());
        painter.setPen(c == selected_ ? palette().highlightedText().color() : palette().windowText().color());
        const QSizeF size = names_[c].size();
        painter.drawStaticText(QPointF(4, row.center().y() - size.height() / 2 + 1), names_[c]);
    }

    // The main view's band in the strip, and its marker.
    if (bandCount_ > 0) {
        if (band.end > band.first)
            painter.fillRect(NAME_WIDTH + band.first, 2, band.end - band.first, STRIP_HEIGHT - 4, BAND_COLOR);
        const int markerX = XOfSample(marker_);
        if (markerX >= NAME_WIDTH && markerX < image.width()) {
            painter.setPen(MARKER_LINE);
            painter.drawLine(markerX, 0, markerX, traceBottom - 1);
        }
    }

    // The cursors, last, over everything.
    const std::optional<int> cursors[2] = {cursorA_, cursorB_};
    for (int i = 0; i < 2; ++i) {
        if (!cursors[i])
            continue;
        const int x = XOfSample(*cursors[i]);
        if (x < NAME_WIDTH || x >= image.width())
            continue;
        painter.setPen(QPen(CURSOR_COLORS[i], 1, Qt::DashLine));
        painter.drawLine(x, STRIP_HEIGHT, x, traceBottom - 1);
        painter.setPen(CURSOR_COLORS[i]);
        painter.drawStaticText(QPointF(x + 2, (STRIP_HEIGHT - cursorNames_[i].size().height()) / 2), cursorNames_[i]);
    }
}

void OverviewCanvas::paintEvent(QPaintEvent*)
{
    if (image_.size() != size())
        image_ = QImage(size(), QImage::Format_RGB32);
    Render(image_);
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
}

void OverviewCanvas::mousePressEvent(QMouseEvent* event)
{
    if (!summary_ || count_ == 0)
        return;
    const QPoint at = event->position().toPoint();
    if (at.x() < NAME_WIDTH && at.y() >= STRIP_HEIGHT) {
        emit channelPicked(std::min((at.y() - STRIP_HEIGHT) / RowHeight(), CHANNEL_COUNT - 1));
        return;
    }
    const int sample = SampleAtX(at.x());
    if (at.y() < STRIP_HEIGHT) {
        if (event->button() == Qt::LeftButton) {
            dragging_ = true;
            emit navigateTo(sample);
        }
        return;
    }
    const bool b = event->button() == Qt::RightButton ||
                   (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier));
    if (event->button() != Qt::LeftButton && !b)
        return;
    emit channelPicked(std::min((at.y() - STRIP_HEIGHT) / RowHeight(), CHANNEL_COUNT - 1));
    emit cursorPlaced(b ? 1 : 0, sample);
}

void OverviewCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_)
        emit navigateTo(SampleAtX(static_cast<int>(event->position().x())));
}

void OverviewCanvas::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

void OverviewCanvas::wheelEvent(QWheelEvent* event)
{
    event->accept();
    if (!summary_ || count_ == 0)
        return;
    const QPoint delta = event->angleDelta();
    pendingDelta_ += delta.y() != 0 ? delta.y() : delta.x();
    const int notches = pendingDelta_ / NOTCH;
    pendingDelta_ -= notches * NOTCH;
    if (notches == 0)
        return;
    if (event->modifiers() & Qt::ShiftModifier) {
        SetRange(first_ - notches * std::max(count_ / 10, 1), count_);
        return;
    }
    // Each notch towards the screen halves the samples shown, around the sample under the pointer.
    const int x = std::clamp(static_cast<int>(event->position().x()) - NAME_WIDTH, 0, Columns() - 1);
    const int under = Map().FirstSample(x);
    double count = count_;
    for (int i = 0; i < std::abs(notches); ++i)
        count = notches > 0 ? count / 2 : count * 2;
    const int newCount = std::clamp(static_cast<int>(count), MinimumCount(), SampleCount());
    SetRange(under - static_cast<int>(std::int64_t{x} * newCount / Columns()), newCount);
}
