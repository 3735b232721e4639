/*
 * Builds a header of side-by-side checkable tab buttons, each half the screen width, with a
 * 2-point underline at y 43 under the selected tab. A tap goes through buttonEvents, which runs
 * the click block first, then moves the checked state and animates the underline. Scrolling goes
 * through configButtonWithOffsetx, which turns a horizontal offset into a page and only changes
 * which button is checked. Both paths share m_previousPage to know which tab to uncheck. Each
 * button's "tag" property, kTagBase plus its index, maps a button back to its tab.
 */
#include "live/list/qsnfollewheaderview.h"

#include "platform/views/pictures.h"

#include "platform/base/theme.h"
#include "platform/views/screenmetrics.h"

#include <QIcon>
#include <QPropertyAnimation>
#include <QPushButton>

namespace {
// One selected-state picture per tab; the number of entries also caps how many buttons the header
// builds.
const QStringList kSelectedImages = {QStringLiteral("icon40_video_red"), QStringLiteral("icon40_word_red")};
}

QSNFollewHeaderView::QSNFollewHeaderView(const QRect &frame, const QStringList &titles, const QStringList &imageNames,
                                         QWidget *parent)
    : QWidget(parent), m_titles(titles), m_imageNames(imageNames)
{
    setGeometry(frame);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, qh::rgb(250, 250, 250));
    setPalette(pal);

    const int half = int(qh::ScreenMetrics::width() / 2);
    // Only two selected pictures exist, so the header takes two titles.
    const int count = int(qMin<qsizetype>(m_titles.size(), kSelectedImages.size()));
    for (int i = 0; i < count; ++i) {
        auto *button = new QPushButton(m_titles.at(i), this);
        QIcon icon;
        // The Off state uses the caller's picture and the On state the red one, so checking a
        // button swaps its icon with no extra code.
        icon.addPixmap(QPixmap::fromImage(qh::Pictures::image(m_imageNames.value(i))), QIcon::Normal, QIcon::Off);
        icon.addPixmap(QPixmap::fromImage(qh::Pictures::image(kSelectedImages.at(i))), QIcon::Normal, QIcon::On);
        button->setIcon(icon);
        button->setIconSize(QSize(20, 20));
        button->setCheckable(true);
        button->setFlat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
        button->setGeometry(i * half, 0, half, 40);
        // buttonEvents and buttonWithTag turn this back into an index, for example kTagBase + 1
        // for the second tab.
        button->setProperty("tag", kTagBase + i);
        button->setStyleSheet(QStringLiteral("QPushButton{border:0;background:transparent;color:rgb(128,128,128);"
                                             "font-size:16px;padding-right:10px;}"
                                             "QPushButton:checked{color:rgb(238,85,88);}"));
        connect(button, &QPushButton::clicked, this, [this, button] { buttonEvents(button); });
        m_buttons.append(button);
    }
    m_lineView = new QWidget(this);
    m_lineView->setAutoFillBackground(true);
    QPalette linePal = m_lineView->palette();
    linePal.setColor(QPalette::Window, qh::brandColor());
    m_lineView->setPalette(linePal);
    // The underline starts under the first tab, matching the select(0, true) call below.
    m_lineView->setGeometry(0, 43, half, 2);
    m_lineView->raise();
    select(0, true);
}

QPushButton *QSNFollewHeaderView::buttonWithTag(int tag) const
{
    // A tag outside the built buttons gives nullptr; kTagBase - 1 gives index -1 and is rejected.
    const int index = tag - kTagBase;
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index) : nullptr;
}

void QSNFollewHeaderView::select(quint64 index, bool selected)
{
    // Out-of-range indices are ignored, so configButtonWithOffsetx can pass page + 1 on the last
    // page.
    if (index < quint64(m_buttons.size()))
        m_buttons.at(int(index))->setChecked(selected);
}

void QSNFollewHeaderView::configButtonWithOffsetx(qreal x)
{
    // The offset is divided by the screen width and truncated, and negative offsets clamp to 0; an
    // offset of 1.5 screen widths gives page 1.
    const auto page = quint64(qMax<qreal>(0, x / qh::ScreenMetrics::width()));
    if (page != m_previousPage)
        select(m_previousPage, false);
    select(page, true);
    select(page + 1, false);
    m_previousPage = page;
}

void QSNFollewHeaderView::buttonEvents(QPushButton *button)
{
    const int index = button->property("tag").toInt() - kTagBase;
    // The block may destroy this header, so the guard stops any member from being touched
    // afterwards.
    QPointer<QSNFollewHeaderView> self(this);
    if (m_block)
        m_block(index);
    if (!self)
        return;
    // A tap on the tab already shown unchecks it and then checks it again, so it stays selected.
    select(m_previousPage, false);
    button->setChecked(true);
    m_previousPage = quint64(index);
    const int half = int(qh::ScreenMetrics::width() / 2);
    // The animation is parented to the header and deletes itself when it stops; it moves the
    // underline to x = index * half over 200 ms.
    auto *animation = new QPropertyAnimation(m_lineView, "geometry", this);
    animation->setDuration(200);
    animation->setEndValue(QRect(index * half, 43, half, 2));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
