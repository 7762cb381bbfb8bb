/*
 * Builds the whole About box in the constructor from a painted glyph, text labels, two links and
 * one button. A press on a link is handed to the LinkOpener, which the box uses but does not own.
 * The constructor fixes the size but not the position: placement() only computes a point, and
 * moving the dialog there is left to the caller. Closing deletes the dialog, so it must be created
 * with new and not be touched through a plain pointer afterwards.
 */
#include "AboutDialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "Palette.h"
#include "platform/LinkOpener.h"

namespace {

// The blue disc with its white "i".
class InfoGlyph final : public QWidget {
public:
    // The fixed 44 pixels leave a margin of 2 around the 40-pixel disc, room for its smoothed
    // edge.
    explicit InfoGlyph(QWidget* parent) : QWidget(parent) { setFixedSize(44, 44); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x00, 0x78, 0xd4));
        painter.drawEllipse(QRectF(2, 2, 40, 40));
        painter.setPen(QColor(0xff, 0xff, 0xff));
        painter.setFont(ui_font(20, true));
        painter.drawText(QRectF(0, 0, 44, 44), Qt::AlignCenter, QStringLiteral("i"));
    }
};

// A label that opens an address when pressed with the left button.
class LinkLabel final : public QLabel {
public:
    // The shown text and the opened target are separate because the email line shows the bare
    // address but opens it with "mailto:" in front. `links` may be null, in which case a press
    // does nothing; otherwise it must outlive the label.
    LinkLabel(const QString& text, QString target, LinkOpener* links, QWidget* parent)
        : QLabel(text, parent), target_(std::move(target)), links_(links)
    {
        QFont font = ui_font(9);
        font.setUnderline(true);
        setFont(font);
        setCursor(Qt::PointingHandCursor);
        set_colour(this, QPalette::WindowText, ACCENT_GREEN);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && links_)
            links_->open_link(target_); // the outcome is the desktop's business
    }

private:
    QString target_;
    LinkOpener* links_;
};

// The returned layout has no parent yet; the caller's addLayout() takes ownership of it.
QHBoxLayout* link_line(const QString& caption, QLabel* link, QWidget* parent)
{
    auto* line = new QHBoxLayout;
    line->setSpacing(0);
    line->addWidget(make_label(caption, ui_font(9), TEXT_HEADER, parent));
    line->addWidget(link);
    // The stretch takes up the spare width, so the link stays as wide as its text and a press in
    // the empty space beside it opens nothing.
    line->addStretch(1);
    return line;
}

} // namespace

QPoint AboutDialog::placement(const QRect& main_window)
{
    // For a main window at (100, 50) of 1000 by 700, the offsets are (1000 - 380) / 2 = 310 and
    // (700 - 210) / 2 = 245, giving (410, 295). With a width of 300 the offset would be -40, so
    // max() holds it at 0.
    return {main_window.x() + std::max(0, (main_window.width() - WIDTH) / 2),
            main_window.y() + std::max(0, (main_window.height() - HEIGHT) / 2)};
}

AboutDialog::AboutDialog(QWidget* main_window, LinkOpener* links, const QIcon& icon) : QDialog(main_window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About ZELQO DMX Tester"));
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(WIDTH, HEIGHT);
    // A null icon is skipped, which leaves the application's icon in place.
    if (!icon.isNull())
        setWindowIcon(icon);
    set_colour(this, QPalette::Window, PANEL_BG);
    setAutoFillBackground(true);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(16, 16, 16, 16);
    box->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    top->addWidget(new InfoGlyph(this), 0, Qt::AlignTop);
    top->addSpacing(14);

    auto* details = new QVBoxLayout;
    details->setSpacing(0);
    details->addWidget(make_label(QStringLiteral("ZELQO DMX Tester"), ui_font(10, true), TEXT_MAIN, this));
    details->addWidget(make_label(QStringLiteral("Version ") + QLatin1String(TESTER_DMX_VERSION), ui_font(9), TEXT_MUTED, this));
    details->addSpacing(6);
    details->addLayout(link_line(QStringLiteral("Web: "),
                                 new LinkLabel(QString::fromLatin1(ABOUT_WEB_ADDRESS),
                                               QString::fromLatin1(ABOUT_WEB_ADDRESS), links, this),
                                 this));
    details->addLayout(link_line(QStringLiteral("Email: "),
                                 new LinkLabel(QString::fromLatin1(ABOUT_EMAIL_ADDRESS),
                                               QStringLiteral("mailto:") + QString::fromLatin1(ABOUT_EMAIL_ADDRESS),
                                               links, this),
                                 this));
    details->addSpacing(8);
    QFont italic = ui_font(8);
    italic.setItalic(true);
    details->addWidget(make_label(QStringLiteral("Made with love for the VJ community."), italic, TEXT_MUTED, this));
    details->addStretch(1);
    top->addLayout(details, 1);
    box->addLayout(top, 1);
    box->addSpacing(10);

    auto* button_row = new QHBoxLayout;
    button_row->addStretch(1);
    auto* accept = new QPushButton(QStringLiteral("Aceptar"), this);
    accept->setObjectName(QStringLiteral("accept_btn"));
    accept->setFont(ui_font(9, true));
    accept->setFlat(true);
    // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter would then
    // press this one.
    accept->setAutoDefault(false);
    accept->setDefault(false);
    accept->setCursor(Qt::PointingHandCursor);
    set_button_colours(accept, "#ffffff");
    // Measured after setFont(), as the size follows from the button's own font: ten digit widths
    // plus 8 pixels on each side, and the text height plus 3 above and below. With 7-pixel digits
    // and a height of 15 that is 86 by 21.
    const QFontMetrics metrics(accept->font());
    accept->setFixedSize(10 * metrics.horizontalAdvance(QLatin1Char('0')) + 2 * 8, metrics.height() + 2 * 3);
    button_row->addWidget(accept);
    box->addLayout(button_row);
    // close() also frees the dialog, because WA_DeleteOnClose is set above.
    connect(accept, &QPushButton::clicked, this, &QDialog::close);
}

// No key closes the box or presses its button: only "Aceptar" and the close control do.
void AboutDialog::keyPressEvent(QKeyEvent* event) { event->accept(); }
