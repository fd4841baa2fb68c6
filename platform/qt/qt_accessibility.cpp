/*
 * Lets screen readers read a line's latest notice as its accessible name: constructing the line
 * installs the factory through which Qt then obtains the interface.
 */
#include "platform/qt/qt_accessibility.h"

#include <QAccessibleInterface>
#include <QAccessibleWidget>
#include <QObject>

namespace platform::qt {

namespace {

class AnnouncementLineAccessible : public QAccessibleWidget {
public:
    explicit AnnouncementLineAccessible(AnnouncementLine* line) : QAccessibleWidget(line, QAccessible::Notification) { }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const AnnouncementLine*>(widget())->latest();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* announcementLineAccessible(const QString&, QObject* object)
{
    // Qt passes objects of other classes here too; null leaves them to the remaining factories.
    if (auto* line = dynamic_cast<AnnouncementLine*>(object))
        return new AnnouncementLineAccessible(line);
    return nullptr;
}

}  // namespace

AnnouncementLine::AnnouncementLine(QWidget* parent) : QWidget(parent)
{
    QAccessible::installFactory(&announcementLineAccessible);  // installed again, it still answers once
    // Zero-sized and closed to mouse and focus, so it takes no input from its neighbours.
    setGeometry(0, 0, 0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

}  // namespace platform::qt
