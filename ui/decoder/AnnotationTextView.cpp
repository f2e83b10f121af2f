/*
 * Fills the text page from the shared table model: Refill picks the row name to show, ShowRow
 * marks the joined text stale and joins it only while the widget is visible, and showEvent joins a
 * stale text once the page appears. Join collects the table rows of that name, keeps only the data
 * annotations of a UART row, and hands them to JoinPieces, remembering each piece's table row in
 * pieceRows_. FindFrom searches joined_ with FindPhrase, selects and highlights the match and, for
 * a search, emits the samples of the pieces it spans.
 */
#include "AnnotationTextView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QTextCursor>
#include <QVBoxLayout>

#include "AnnotationTableModel.h"
#include "DecoderCatalog.h"

namespace {

// UART data, a byte an annotation: the classes "rx-data" and "tx-data" of the uart decoder.
bool IsUartData(const AnnotationStore::Kind& k)
{
    if (k.decoder != "uart")
        return false;
    const DecoderInfo* info = FindDecoder(k.decoder).info;
    // A decoder the catalog does not know, or a class number outside its annotation list, counts
    // as not UART data rather than indexing past the list.
    if (!info || k.annotationClass < 0 || k.annotationClass >= static_cast<int>(info->annotations.size()))
        return false;
    const std::string& id = info->annotations[static_cast<std::size_t>(k.annotationClass)].id;
    return id == "rx-data" || id == "tx-data";
}

// Of each kind of the store's annotations, worked out once rather than per annotation.
std::vector<bool> UartDataKinds(const AnnotationStore& store)
{
    // Indexed like store.Kinds(), so uart[store.KindIndex(i)] answers for annotation i.
    std::vector<bool> uart;
    for (const AnnotationStore::Kind& k : store.Kinds())
        uart.push_back(IsUartData(k));
    return uart;
}

}  // namespace

AnnotationTextView::AnnotationTextView(const AnnotationTableModel& table, QWidget* parent)
    : QWidget(parent), table_(table)
{
    RowBox = new QComboBox(this);
    Search = new QLineEdit(this);
    Search->setPlaceholderText(QString::fromUtf8("查找文字"));
    Search->setClearButtonEnabled(true);
    NotFound = new QLabel(this);
    Text = new QPlainTextEdit(this);
    Text->setReadOnly(true);
    // A long line wraps at the page's width: nothing of it is off the page.
    Text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    auto* top = new QHBoxLayout;
    top->addWidget(RowBox, 1);
    top->addWidget(Search, 1);
    top->addWidget(NotFound);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(Text, 1);

    connect(RowBox, &QComboBox::currentIndexChanged, this, &AnnotationTextView::ShowRow);
    connect(Search, &QLineEdit::textChanged, this, [this] { Find(false); });
    connect(Search, &QLineEdit::returnPressed, this, [this] { Find(true); });
}

void AnnotationTextView::Refill(const std::string& uartFormat)
{
    uartFormat_ = uartFormat;
    // Read before the box is cleared, so the earlier choice can be kept.
    const QString shown = RowBox->currentText();
    // The row shown before if it is there still, else the first that holds UART data, else the first.
    QString choice;
    const AnnotationStore& store = table_.Annotations();
    const std::vector<bool> uartData = UartDataKinds(store);
    // Stops at the first table row in time order whose kind is UART data; choice stays empty when
    // there is none.
    for (int r = 0; r < table_.rowCount() && choice.isEmpty(); ++r)
        if (uartData[store.KindIndex(table_.StoreIndex(r))])
            choice = table_.RowName(r);
    const QStringList names = table_.RowNames();
    if (names.contains(shown))
        choice = shown;
    // Blocked so clearing and refilling do not call ShowRow for each passing index; ShowRow runs
    // once at the end.
    RowBox->blockSignals(true);
    RowBox->clear();
    RowBox->addItems(names);
    // indexOf gives -1 for an empty or absent choice, which max turns into the first item.
    RowBox->setCurrentIndex(std::max(static_cast<int>(names.indexOf(choice)), 0));
    RowBox->blockSignals(false);
    ShowRow();
}

void AnnotationTextView::ShowRow()
{
    stale_ = true;
    // Hidden: the old text is dropped and stale_ stays set, so showEvent or the next Find does the
    // join.
    if (!isVisible()) {
        Text->clear();
        return;
    }
    Join();
    FindFrom(0, false);
}

void AnnotationTextView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (stale_) {
        Join();
        FindFrom(0, false);
    }
}

void AnnotationTextView::Join()
{
    stale_ = false;
    const QString name = RowBox->currentText();
    const AnnotationStore& store = table_.Annotations();
    const std::vector<bool> uartData = UartDataKinds(store);
    std::vector<int> rows;
    bool uart = false;
    for (int r = 0; r < table_.rowCount(); ++r)
        if (table_.RowName(r) == name) {
            rows.push_back(r);
            // The row counts as UART if any of its annotations is UART data.
            uart = uart || uartData[store.KindIndex(table_.StoreIndex(r))];
        }
    // A UART row joins its bytes, leaving out the start, stop and parity bits between them.
    std::vector<TextPiece> pieces;
    pieceRows_.clear();
    for (const int r : rows) {
        const std::size_t i = table_.StoreIndex(r);
        // pieceRows_ stays parallel to pieces, so FindFrom can map a match's firstPiece and
        // lastPiece back to table rows.
        if (uart && !uartData[store.KindIndex(i)])
            continue;
        pieces.push_back({store.Start(i), store.End(i), store.FirstText(i)});
        pieceRows_.push_back(r);
    }
    joined_ = JoinPieces(pieces, uart ? JoinStyle::Bytes : JoinStyle::Words, uartFormat_);
    Text->setPlainText(QString::fromStdString(joined_.text));
}

int AnnotationTextView::TextPosition(std::size_t offset) const
{
    // joined_ is UTF-8 and offsets count bytes, while the cursor counts UTF-16 units; e.g. a
    // prefix of six bytes holding two three-byte characters gives position 2.
    return static_cast<int>(QString::fromUtf8(joined_.text.data(), static_cast<qsizetype>(offset)).size());
}

void AnnotationTextView::Find(bool next)
{
    // The text is joined when it is shown or searched.
    if (stale_) {
        Join();
        // The previous match's offset belongs to the old text, so the search restarts from the
        // beginning.
        next = false;
    }
    // Enter searches from one past the last match's offset; typing, or no earlier match, searches
    // from 0.
    FindFrom(next && found_ ? found_->offset + 1 : 0, true);
}

void AnnotationTextView::FindFrom(std::size_t from, bool goThere)
{
    const std::string phrase = Search->text().toStdString();
    found_ = FindPhrase(joined_, phrase, from);
    // The label stays empty for an empty phrase, so a cleared field shows no complaint.
    NotFound->setText(found_ || phrase.empty() ? QString() : QString::fromUtf8("未找到"));
    // Without a match the cursor sits at position 0 with no selection, clearing the previous one.
    QTextCursor cursor(Text->document());
    if (found_) {
        cursor.setPosition(TextPosition(found_->offset));
        cursor.setPosition(TextPosition(found_->offset + found_->length), QTextCursor::KeepAnchor);
    }
    Text->setTextCursor(cursor);
    // Marked also while the search field has the focus.
    QList<QTextEdit::ExtraSelection> marks;
    if (found_) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = cursor;
        mark.format.setBackground(Qt::yellow);
        marks.append(mark);
    }
    Text->setExtraSelections(marks);
    // Only a search emits; a new text marks its match without moving the other views.
    if (found_ && goThere) {
        const AnnotationStore& store = table_.Annotations();
        emit PhraseFound(store.Start(table_.StoreIndex(pieceRows_[found_->firstPiece])),
                         store.End(table_.StoreIndex(pieceRows_[found_->lastPiece])));
    }
}
