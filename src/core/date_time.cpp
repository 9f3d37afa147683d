/*
 * Formats the current date and time by the system locale's short forms and puts the encoded text
 * in place of the edit control's selection.
 */
#include "core/date_time.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include "platform/edit_control.h"
#include "platform/text.h"

namespace vemlo {

void InsertDateTime(EditControl& edit) {
    const QLocale locale = QLocale::system();
    const QString text = locale.toString(QDate::currentDate(), QLocale::ShortFormat) + " " +
                         locale.toString(QTime::currentTime(), QLocale::ShortFormat);
    edit.ReplaceSelection(EncodeText(text), true);
}

}  // namespace vemlo
