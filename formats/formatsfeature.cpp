#include "formats/formatsfeature.h"

#include "app/plot.h"

#include <QAction>
#include <QFileDialog>

TFormatsFeature::TFormatsFeature(TForm1& form, QAction* headerNames)
    : QObject(&form), m_form(form), m_headerNames(headerNames)
{
    connect(m_headerNames, &QAction::toggled, this, &TFormatsFeature::HeaderNamesToggled);
    // Raw files are recognised by their content; the filter only helps to find them.
    QFileDialog* open = form.OpenDialogCSV;
    const QString selected = open->selectedNameFilter();
    open->setNameFilters(open->nameFilters() << QStringLiteral("raw (*.raw)"));
    open->selectNameFilter(selected);
}

void TFormatsFeature::HeaderNamesToggled(bool on)
{
    m_form.SplitHeaderNames = on;
    // The names follow at once: the shown file is read again, as F5 does (nothing when none is).
    if (auto* reload = m_form.findChild<QAction*>(QStringLiteral("ActionReload"), Qt::FindDirectChildrenOnly))
        reload->trigger();
}
