#include "OverviewCanvas.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <tuple>

#include "MeasureText.h"
#include "TimeRuler.h"
#include "Units.h"

namespace {
const QColor STRIP_COLOR(236, 236, 236);
const QColor RULER_COLOR(247, 247, 247);
const QColor RULER_INK(90, 90, 90);
const QColor BAND_COLOR(255, 190, 0);
const QColor MARKER_LINE(0, 128, 0);  // the main view's marker colour
const QColor CURSOR_COLORS[2] = {QColor(210, 0, 0), QColor(160, 0, 200)};
const char* const CURSOR_NAMES[2] = {"A", "B"};
constexpr int NOTCH = QWheelEvent::DefaultDeltasPerStep;
// Kept texts are dropped when this many gather (a long session of zooming).
constexpr int MOST_KEPT_TEXTS = 512;

QColor ChannelColor(int channel) { return QColor::fromRgb(CHANNEL_COLORS[channel % CHANNEL_COUNT]); }
}  // namespace

OverviewCanvas::OverviewCanvas(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(NAME_WIDTH + 64, TraceTop() + CHANNEL_COUNT * MIN_ROW_HEIGHT);
    setAccessibleName(QString::fromUtf8("全局波形"));
    separator_ = QLocale::system().decimalPoint().toStdString();
    labelGap_ = fontMetrics().horizontalAdvance(QStringLiteral("000.000 ms")) + 16;
    SetNames(DefaultChannelNames());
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
    channelCount_ = std::clamp(channelCount, CHANNEL_COUNT, static_cast<int>(groups_.size()) * CHANNEL_COUNT);
    first_ = 0;
    count_ = SampleCount();
    Changed();
    emit rangeChanged();
}

void OverviewCanvas::SetPeriodUs(double periodUs)
{
    periodUs_ = periodUs;
    Changed();
}

void OverviewCanvas::SetNames(std::span<const std::string> names)
{
    names_.resize(std::max(names.size(), std::size_t{CHANNEL_COUNT}));
    for (std::size_t c = 0; c < names_.size(); ++c) {
        names_[c].setText(QString::fromStdString(c < names.size() ? names[c] : DefaultChannelName(static_cast<int>(c) + 1)));
        names_[c].setTextWidth(NAME_WIDTH - 16);
    }
    Changed();
}

void OverviewCanvas::SetMainView(int firstSample, int count, int markerSample)
{
    bandFirst_ = firstSample;
    bandCount_ = count;
    marker_ = markerSample;
    Changed();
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
    Changed();
}

void OverviewCanvas::SetShownChannels(std::uint64_t shown)
{
    shown_ = shown;
    Changed();
}

void OverviewCanvas::SetDecodedRowCount(int rows)
{
    decodedRows_ = std::max(rows, 0);
    Changed();
}

void OverviewCanvas::SetDecodedRows(std::vector<DecodedRow> rows)
{
    decoded_ = std::move(rows);
    SetDecodedRowCount(static_cast<int>(decoded_.size()));
}

int OverviewCanvas::DecodedRowAtY(int y) const
{
    const int top = DecodedRowsTop();
    if (y < top)
        return -1;
    const int row = (y - top) / DECODED_ROW_HEIGHT;
    return row < static_cast<int>(decoded_.size()) ? row : -1;
}

std::optional<OverviewCanvas::DecodedHit> OverviewCanvas::DecodedAt(QPoint at) const
{
    const int row = DecodedRowAtY(at.y());
    if (row < 0 || at.x() < NAME_WIDTH || Empty())
        return std::nullopt;
    const DecodedRow& r = decoded_[static_cast<std::size_t>(row)];
    const ColumnMap map = Map();
    const int column = std::clamp(at.x() - NAME_WIDTH, 0, Columns() - 1);
    const auto first = static_cast<std::uint64_t>(map.FirstSample(column));
    const auto end = static_cast<std::uint64_t>(map.EndSample(column));
    const auto [begin, stop] = r.Around(first, end);
    // The latest one that covers the column: it is drawn over the others.
    for (std::size_t k = stop; k-- > begin;) {
        const std::uint32_t i = r.annotations[k];
        if (r.store->End(i) > first || r.store->Start(i) >= first)
            return DecodedHit{row, i};
    }
    return std::nullopt;
}

int OverviewCanvas::RowHeight() const
{
    const OverviewGeometry unsized{NAME_WIDTH, TraceTop(), 0, shown_, channelCount_};
    const int rows = std::max(unsized.RowCount(), 1);
    return std::max((height() - TraceTop() - decodedRows_ * DECODED_ROW_HEIGHT) / rows, 1);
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
    Changed();
    emit rangeChanged();
}

void OverviewCanvas::ZoomToSpan(int a, int b)
{
    const int low = std::min(a, b), high = std::max(a, b);
    const int margin = std::max((high - low) / 20, 1);
    SetRange(low - margin, high - low + 1 + 2 * margin);
}

void OverviewCanvas::ZoomAt(int steps, int x)
{
    if (Empty() || steps == 0)
        return;
    const int column = std::clamp(x - NAME_WIDTH, 0, Columns() - 1);
    const int under = Map().FirstSample(column);
    const double count = std::ldexp(static_cast<double>(count_), -steps);
    const int newCount = static_cast<int>(std::clamp(count, static_cast<double>(MinimumCount()),
                                                     static_cast<double>(SampleCount())));
    SetRange(under - static_cast<int>(std::int64_t{column} * newCount / Columns()), newCount);
}

void OverviewCanvas::Reveal(int sample)
{
    if (sample < first_ || sample >= first_ + count_)
        SetRange(sample - count_ / 2, count_);
}

int OverviewCanvas::SampleAtX(int x) const
{
    return Map().FirstSample(std::clamp(x - NAME_WIDTH, 0, Columns() - 1));
}

int OverviewCanvas::XOfSample(int sample) const { return NAME_WIDTH + Map().ColumnOf(sample); }

int OverviewCanvas::ChannelAtY(int y) const
{
    if (y < TraceTop())
        return -1;
    return Geometry().ChannelAt((y - TraceTop()) / RowHeight());
}

void OverviewCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A narrower window may leave fewer samples than columns.
    SetRange(first_, count_);
}

ShadedColumns OverviewCanvas::Band() const
{
    // At least MIN_BAND_COLUMNS wide, however many samples a column holds: on a long recording the
    // main view's marker line would hide a band of one column.
    constexpr int MIN_BAND_COLUMNS = 4;
    ShadedColumns band;
    if (bandCount_ > 0) {
        const ColumnMap map = Map();
        band.first = map.ColumnOf(bandFirst_);
        band.end = std::max(map.ColumnOf(bandFirst_ + bandCount_), band.first + MIN_BAND_COLUMNS);
        band.first = std::clamp(band.first, 0, map.columns);
        band.end = std::clamp(band.end, band.first, map.columns);
    }
    return band;
}

void OverviewCanvas::Changed()
{
    baseValid_ = false;
    update();
}

void OverviewCanvas::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange ||
        event->type() == QEvent::StyleChange)
        baseValid_ = false;
    QWidget::changeEvent(event);
}

void OverviewCanvas::Render(QImage& image)
{
    DrawBelowCursors(image);
    QPainter painter(&image);
    PaintCursors(painter, image.width());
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
    // The plain areas straight into the pixels: QPainter hands fills this large to its thread pool,
    // which costs more than the fill.
    const PixelImage pixels{reinterpret_cast<std::uint32_t*>(image.bits()), image.width(), image.height(),
                            static_cast<int>(image.bytesPerLine() / 4)};
    const std::uint32_t nameBackground = palette().window().color().rgb();
    for (int y = 0; y < std::min(image.height(), TraceTop()); ++y) {
        std::uint32_t* row = pixels.pixels + static_cast<std::ptrdiff_t>(y) * pixels.stride;
        std::fill_n(row, std::min(NAME_WIDTH, image.width()), nameBackground);
        if (image.width() > NAME_WIDTH)
            std::fill(row + NAME_WIDTH, row + image.width(), (y < STRIP_HEIGHT ? STRIP_COLOR : RULER_COLOR).rgb());
    }
    for (int y = TraceTop(); y < image.height(); ++y)
        std::fill_n(pixels.pixels + static_cast<std::ptrdiff_t>(y) * pixels.stride, std::min(NAME_WIDTH, image.width()),
                    nameBackground);
    if (Empty()) {
        QPainter(&image).fillRect(NAME_WIDTH, TraceTop(), image.width() - NAME_WIDTH, image.height() - TraceTop(),
                                  Qt::white);
        tickTexts_.clear();
        ruler_ = TimeRuler{};
        return;
    }
    // The main view's samples on a shaded background, drawn with the traces at no extra cost.
    DrawOverviewTraces(pixels, groups_, Map(), Geometry(), OverviewColors{}, levels_, Band());
    QPainter painter(&image);
    PaintBelowCursors(painter, image.width(), image.height());
}

void OverviewCanvas::Paint(QPainter& painter)
{
    const OverviewColors colors;
    painter.fillRect(0, 0, NAME_WIDTH, height(), palette().window());
    painter.fillRect(NAME_WIDTH, 0, width() - NAME_WIDTH, STRIP_HEIGHT, STRIP_COLOR);
    painter.fillRect(NAME_WIDTH, STRIP_HEIGHT, width() - NAME_WIDTH, RULER_HEIGHT, RULER_COLOR);
    painter.fillRect(NAME_WIDTH, TraceTop(), width() - NAME_WIDTH, height() - TraceTop(),
                     QColor::fromRgb(colors.background));
    if (Empty())
        return;
    const ShadedColumns band = Band();
    const OverviewGeometry geometry = Geometry();
    painter.fillRect(NAME_WIDTH + band.first, TraceTop(), band.end - band.first, geometry.TraceBottom() - TraceTop(),
                     QColor::fromRgb(colors.shadedBackground));
    PaintTraceLines(painter);
    PaintOver(painter, width(), height());
}

// Each channel as one path: its runs at one level as lines, its changing columns as upright strokes.
void OverviewCanvas::PaintTraceLines(QPainter& painter)
{
    const ColumnMap map = Map();
    const OverviewGeometry geometry = Geometry();
    const OverviewColors colors;
    std::size_t levelsOf = groups_.size();
    for (int channel = 0; channel < geometry.channelCount; ++channel) {
        const auto group = static_cast<std::size_t>(channel / CHANNEL_COUNT);
        if (geometry.RowOf(channel) < 0 || group >= groups_.size())
            continue;
        if (group != levelsOf) {
            ColumnLevels(*groups_[group], map, levels_);
            levelsOf = group;
        }
        const int bit = channel % CHANNEL_COUNT;
        const double highY = geometry.HighY(channel) + 0.5, lowY = geometry.LowY(channel) + 0.5;
        QPainterPath path;
        int runStart = 0;
        ColumnLevel runLevel = LevelOf(levels_[0], bit);
        const auto endRun = [&](int end) {
            if (runLevel != ColumnLevel::Changes && end > runStart) {
                const double y = runLevel == ColumnLevel::High ? highY : lowY;
                path.moveTo(NAME_WIDTH + runStart, y);
                path.lineTo(NAME_WIDTH + end, y);
            }
        };
        for (int c = 0; c <= map.columns; ++c) {
            const ColumnLevel level = c < map.columns ? LevelOf(levels_[c], bit) : ColumnLevel::Changes;
            // As the pixels have it: a column that changes, or a step from one steady level to the other.
            const bool step = c > 0 && runLevel != ColumnLevel::Changes && level != runLevel;
            if (c < map.columns && (level == ColumnLevel::Changes || step)) {
                path.moveTo(NAME_WIDTH + c + 0.5, highY);
                path.lineTo(NAME_WIDTH + c + 0.5, lowY);
            }
            if (level != runLevel || c == map.columns) {
                endRun(c);
                runStart = c;
                runLevel = level;
            }
        }
        painter.setPen(QPen(QColor::fromRgb(colors.trace[bit]), 1));
        painter.drawPath(path);
        const int ruleY = geometry.RowTop(channel) + geometry.rowHeight - 1;
        painter.fillRect(NAME_WIDTH, ruleY, map.columns, 1, QColor::fromRgb(colors.rowRule));
    }
}

const QStaticText& OverviewCanvas::Text(const QString& text)
{
    auto found = texts_.find(text);
    if (found != texts_.end())
        return *found;
    if (texts_.size() >= MOST_KEPT_TEXTS)
        texts_.clear();
    QStaticText laidOut(text);
    laidOut.setTextFormat(Qt::PlainText);
    return *texts_.insert(text, laidOut);
}

void OverviewCanvas::PaintOver(QPainter& painter, int width, int height)
{
    PaintBelowCursors(painter, width, height);
    PaintCursors(painter, width);
}

void OverviewCanvas::PaintBelowCursors(QPainter& painter, int width, int height)
{
    const OverviewGeometry geometry = Geometry();
    const int traceBottom = geometry.TraceBottom();
    // The names of the shown channels with their colours, the picked one set off.
    for (int c = 0; c < geometry.channelCount && c < static_cast<int>(names_.size()); ++c) {
        if (geometry.RowOf(c) < 0)
            continue;
        const QRect row(0, geometry.RowTop(c), NAME_WIDTH - 4, geometry.rowHeight);
        if (c == selected_)
            painter.fillRect(row, palette().highlight());
        painter.fillRect(3, geometry.HighY(c), 4, geometry.LowY(c) - geometry.HighY(c) + 1, ChannelColor(c));
        painter.setPen(c == selected_ ? palette().highlightedText().color() : palette().windowText().color());
        const QSizeF size = names_[c].size();
        painter.drawStaticText(QPointF(11, row.center().y() - size.height() / 2 + 1), names_[c]);
    }

    // What the strip and the ruler are, in the names' column.
    painter.setPen(palette().windowText().color());
    const std::tuple<int, int, const char*> captions[] = {{0, STRIP_HEIGHT, "主视图"}, {STRIP_HEIGHT, RULER_BASE, "时间"}};
    for (const auto& [top, rowHeight, caption] : captions) {
        const QStaticText& text = Text(QString::fromUtf8(caption));
        painter.drawStaticText(QPointF(11, top + (rowHeight - text.size().height()) / 2), text);
    }

    // The decoded rows, on white under the traces.
    if (decodedRows_ > 0)
        painter.fillRect(NAME_WIDTH, traceBottom, width - NAME_WIDTH, height - traceBottom, Qt::white);
    PaintDecodedRows(painter, width);

    // The main view's band in the strip, and its marker.
    if (bandCount_ > 0) {
        const ShadedColumns band = Band();
        if (band.end > band.first)
            painter.fillRect(NAME_WIDTH + band.first, 2, band.end - band.first, STRIP_HEIGHT - 4, BAND_COLOR);
        const int markerX = XOfSample(marker_);
        if (markerX >= NAME_WIDTH && markerX < width) {
            painter.setPen(MARKER_LINE);
            painter.drawLine(markerX, 0, markerX, traceBottom - 1);
        }
    }

    PaintRuler(painter, width);
}

// The cursors' flags on the ruler, their difference between the flags, and their lines, over
// everything else.
void OverviewCanvas::PaintCursors(QPainter& painter, int width)
{
    rulerTexts_ = tickTexts_;
    if (Empty())
        return;
    PaintCursorFlags(painter, width);
    const int traceBottom = Geometry().TraceBottom();
    const std::optional<int> cursors[2] = {cursorA_, cursorB_};
    for (int i = 0; i < 2; ++i) {
        if (!cursors[i])
            continue;
        const int x = XOfSample(*cursors[i]);
        if (x < NAME_WIDTH || x >= width)
            continue;
        painter.setPen(QPen(CURSOR_COLORS[i], 1, Qt::DashLine));
        // Through the decoded rows too.
        painter.drawLine(x, STRIP_HEIGHT + FLAG_TOP + FLAG_HEIGHT, x, traceBottom + decodedRows_ * DECODED_ROW_HEIGHT - 1);
    }
}

// Each visible annotation as a box of its class's colour over its samples, with the longest of its
// texts that fits; boxes that would fall in columns already drawn are left out.
void OverviewCanvas::PaintDecodedRows(QPainter& painter, int width)
{
    // Boxes narrower than this have no outline and no text.
    constexpr int NARROWEST_OUTLINED_BOX = 8;
    decodedTexts_.clear();
    if (Empty() || decoded_.empty())
        return;
    const QFontMetrics metrics = painter.fontMetrics();
    const ColumnMap map = Map();
    const int top = DecodedRowsTop();
    const auto first = static_cast<std::uint64_t>(first_);
    const auto end = static_cast<std::uint64_t>(first_ + count_);
    // The x of a sample's left edge, kept just outside the traces when it is out of the range.
    const auto xOf = [&](std::uint64_t sample) {
        const std::int64_t offset = static_cast<std::int64_t>(std::min<std::uint64_t>(sample, end + 1)) - first_;
        return NAME_WIDTH + static_cast<int>(std::clamp<std::int64_t>(offset * map.columns / map.sampleCount, -1, map.columns + 1));
    };
    for (std::size_t r = 0; r < decoded_.size(); ++r) {
        const DecodedRow& row = decoded_[r];
        const int y = top + static_cast<int>(r) * DECODED_ROW_HEIGHT;
        painter.setPen(palette().windowText().color());
        const QString label = metrics.elidedText(row.label, Qt::ElideRight, NAME_WIDTH - 8);
        painter.drawText(QRect(4, y, NAME_WIDTH - 6, DECODED_ROW_HEIGHT), Qt::AlignVCenter | Qt::AlignLeft, label);
        painter.fillRect(NAME_WIDTH, y + DECODED_ROW_HEIGHT - 1, width - NAME_WIDTH, 1, QColor(0xe0, 0xe0, 0xe0));

        painter.save();
        painter.setClipRect(NAME_WIDTH, y, width - NAME_WIDTH, DECODED_ROW_HEIGHT);
        const auto [begin, stop] = row.Around(first, end);
        int drawnTo = NAME_WIDTH - 2;  // the boxes so far cover the columns before this x
        // Narrow boxes of one class that touch are filled as one: zoomed out, thousands of them.
        QRect narrow;
        int narrowClass = -1;
        const auto fillNarrow = [&] {
            if (!narrow.isEmpty())
                painter.fillRect(narrow, AnnotationColor(narrowClass));
            narrow = QRect();
        };
        for (std::size_t k = begin; k < stop; ++k) {
            const std::uint32_t i = row.annotations[k];
            const std::uint64_t start = row.store->Start(i), stopSample = std::max(row.store->End(i), start + 1);
            if (stopSample <= first)
                continue;
            const int x0 = xOf(start);
            const int x1 = std::max(xOf(stopSample), x0 + 1);
            if (x1 <= drawnTo)
                continue;
            const QRect box(x0, y + 2, x1 - x0, DECODED_ROW_HEIGHT - 5);
            const int annotationClass = row.store->KindOf(i).annotationClass;
            drawnTo = x1;
            if (box.width() < NARROWEST_OUTLINED_BOX) {
                if (annotationClass != narrowClass || x0 > narrow.right() + 2)
                    fillNarrow();
                narrow = narrow.isEmpty() ? box : narrow.united(box);
                narrowClass = annotationClass;
                continue;
            }
            fillNarrow();
            painter.fillRect(box, AnnotationColor(annotationClass));
            painter.setPen(QColor(0x40, 0x40, 0x40));
            painter.drawRect(box.adjusted(0, 0, -1, -1));
            const QRect inside = box.intersected(QRect(NAME_WIDTH, y, width - NAME_WIDTH, DECODED_ROW_HEIGHT)).adjusted(2, 0, -2, 0);
            for (const std::string_view t : row.store->Texts(i)) {
                const QString text = QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
                if (metrics.horizontalAdvance(text) <= inside.width()) {
                    painter.setPen(Qt::black);
                    painter.drawText(inside, Qt::AlignCenter, text);
                    decodedTexts_ << text;
                    break;
                }
            }
        }
        fillNarrow();
        painter.restore();
    }
}

QString OverviewCanvas::SpanText(int samples) const
{
    return QString::fromStdString(periodUs_ > 0 ? FormatTimeUs(samples * periodUs_, separator_)
                                                : SampleCountText(samples));
}

// Ticks and their labels in the capture's time (in samples without a rate); the cursors' times as flags under them and their
// difference between the flags.
void OverviewCanvas::PaintRuler(QPainter& painter, int width)
{
    tickTexts_.clear();
    const int top = STRIP_HEIGHT;
    ruler_ = periodUs_ > 0 ? MakeTimeRuler(first_ * periodUs_, count_ * periodUs_, Columns(), labelGap_, separator_)
                           : MakeSampleRuler(first_, count_, Columns(), labelGap_);
    const TimeRuler& ruler = ruler_;
    painter.setPen(RULER_INK);
    painter.drawLine(NAME_WIDTH, top + RULER_BASE, width - 1, top + RULER_BASE);
    painter.drawLine(NAME_WIDTH, top + RULER_HEIGHT - 1, width - 1, top + RULER_HEIGHT - 1);
    for (const RulerTick& tick : ruler.ticks) {
        const int x = NAME_WIDTH + tick.x;
        painter.drawLine(x, top + (tick.major ? MAJOR_TICK_TOP : MINOR_TICK_TOP), x, top + RULER_BASE);
        if (!tick.major)
            continue;
        const QString label = QString::fromStdString(tick.label);
        const QStaticText& text = Text(label);
        const double textWidth = text.size().width();
        const double left = std::clamp(x - textWidth / 2, double{NAME_WIDTH}, std::max(width - textWidth, double{NAME_WIDTH}));
        painter.drawStaticText(QPointF(left, top + LABEL_TOP), text);
        tickTexts_ << label;
    }
}

void OverviewCanvas::PaintCursorFlags(QPainter& painter, int width)
{
    const int top = STRIP_HEIGHT;
    const std::optional<int> cursors[2] = {cursorA_, cursorB_};
    const auto flagX = [&](int sample) { return std::clamp(XOfSample(sample), NAME_WIDTH, width - 1); };
    const int flagY = top + FLAG_TOP;
    if (cursorA_ && cursorB_) {
        const int xa = flagX(*cursorA_), xb = flagX(*cursorB_);
        const QString delta = QString::fromUtf8("Δ ") + SpanText(std::abs(*cursorB_ - *cursorA_));
        const QStaticText& text = Text(delta);
        const double textWidth = text.size().width();
        painter.setPen(RULER_INK);
        painter.drawLine(std::min(xa, xb), flagY + FLAG_HEIGHT / 2, std::max(xa, xb), flagY + FLAG_HEIGHT / 2);
        const double left =
            std::clamp((xa + xb - textWidth) / 2, double{NAME_WIDTH}, std::max(width - textWidth, double{NAME_WIDTH}));
        painter.fillRect(QRectF(left - 2, flagY, textWidth + 4, FLAG_HEIGHT), RULER_COLOR);
        painter.drawStaticText(QPointF(left, flagY + (FLAG_HEIGHT - text.size().height()) / 2), text);
        rulerTexts_ << delta;
    }
    for (int i = 0; i < 2; ++i) {
        if (!cursors[i])
            continue;
        const int x = XOfSample(*cursors[i]);
        if (x < NAME_WIDTH || x >= width)
            continue;
        const QString flag = QString::fromLatin1(CURSOR_NAMES[i]) + ' ' + SpanText(*cursors[i]);
        const QStaticText& text = Text(flag);
        const double boxWidth = text.size().width() + 6;
        // Right of the cursor, or left of it at the right edge.
        const double left = x + boxWidth <= width ? x : x - boxWidth + 1;
        painter.fillRect(QRectF(left, flagY, boxWidth, FLAG_HEIGHT), CURSOR_COLORS[i]);
        painter.setPen(Qt::white);
        painter.drawStaticText(QPointF(left + 3, flagY + (FLAG_HEIGHT - text.size().height()) / 2), text);
        rulerTexts_ << flag;
    }
}

bool OverviewCanvas::event(QEvent* event)
{
    // A decoded row's label tells the run it belongs to, whose label may not fit.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int row = help->pos().x() < NAME_WIDTH ? DecodedRowAtY(help->pos().y()) : -1;
        if (row >= 0) {
            const DecodedRow& r = decoded_[static_cast<std::size_t>(row)];
            QToolTip::showText(help->globalPos(), r.label + "\n" + r.runLabel, this);
        } else {
            QToolTip::hideText();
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
    PaintCursors(painter, width());
}

void OverviewCanvas::mousePressEvent(QMouseEvent* event)
{
    if (Empty())
        return;
    const QPoint at = event->position().toPoint();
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
        pressFirst_ = first_;
        return;
    }
    if (!b || at.y() < TraceTop())
        return;
    if (channel >= 0)
        emit channelPicked(channel);
    emit cursorPlaced(1, sample);
}

void OverviewCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (drag_ == Drag::MainView) {
        emit navigateTo(SampleAtX(at.x()));
        return;
    }
    if (drag_ == Drag::Pending && (at - pressAt_).manhattanLength() >= QApplication::startDragDistance())
        drag_ = Drag::Pan;
    if (drag_ == Drag::Pan) {
        const std::int64_t moved = std::int64_t{at.x() - pressAt_.x()} * count_ / Columns();
        SetRange(pressFirst_ - static_cast<int>(moved), count_);
    }
}

void OverviewCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (drag_ == Drag::Pending && event->button() == Qt::LeftButton) {
        if (const std::optional<DecodedHit> hit = DecodedAt(pressAt_)) {
            drag_ = Drag::None;
            const AnnotationStore& store = *decoded_[static_cast<std::size_t>(hit->row)].store;
            const auto inCapture = [this](std::uint64_t s) {
                return static_cast<int>(std::min<std::uint64_t>(s, static_cast<std::uint64_t>(std::max(SampleCount() - 1, 0))));
            };
            emit annotationPicked(inCapture(store.Start(hit->annotation)), inCapture(store.End(hit->annotation)));
            return;
        }
        const int channel = ChannelAtY(pressAt_.y());
        if (channel >= 0)
            emit channelPicked(channel);
        emit cursorPlaced(0, SampleAtX(pressAt_.x()));
    }
    drag_ = Drag::None;
}

void OverviewCanvas::wheelEvent(QWheelEvent* event)
{
    event->accept();
    if (Empty())
        return;
    const QPoint delta = event->angleDelta();
    pendingDelta_ += delta.y() != 0 ? delta.y() : delta.x();
    const int notches = pendingDelta_ / NOTCH;
    pendingDelta_ -= notches * NOTCH;
    if (notches == 0)
        return;
    if (event->modifiers() & Qt::ShiftModifier)
        Pan(-notches * std::max(count_ / 10, 1));
    else
        ZoomAt(notches, static_cast<int>(event->position().x()));
}

int OverviewCanvas::ZoomX() const
{
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    return rect().contains(pointer) && pointer.x() >= NAME_WIDTH ? pointer.x() : NAME_WIDTH + Columns() / 2;
}

void OverviewCanvas::keyPressEvent(QKeyEvent* event)
{
    const int step = event->modifiers() & Qt::ShiftModifier ? count_ : std::max(count_ / 10, 1);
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
        SetRange(0, count_);
        break;
    case Qt::Key_End:
        SetRange(SampleCount() - count_, count_);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void OverviewCanvas::contextMenuEvent(QContextMenuEvent* event)
{
    // On the traces the right button places cursor B; the menu belongs to the names.
    if (event->pos().x() >= NAME_WIDTH) {
        event->ignore();
        return;
    }
    if (const int row = DecodedRowAtY(event->pos().y()); row >= 0) {
        emit decodedRowMenuRequested(decoded_[static_cast<std::size_t>(row)].runId, event->globalPos());
        return;
    }
    emit channelMenuRequested(ChannelAtY(event->pos().y()), event->globalPos());
}
