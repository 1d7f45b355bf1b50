#include "platform/runtime/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace rt {

bool loadSpanishTranslations()
{
    // Owned by the application, which keeps a pointer to it.
    static QPointer<QTranslator> qtbase;
    if (qtbase)
        return true;
    auto *t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    qtbase = t;
    return true;
}

} // namespace rt
