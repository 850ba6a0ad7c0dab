// Saved views on the window: the host the views feature reads and sets the panels through, and
// its File items.
#include "app/application.h"
#include "app/computed.h"
#include "app/measstatements.h"
#include "app/features.h"
#include "app/notebar.h"
#include "app/plot.h"
#include "cursors/cursorsfeature.h"
#include "cursors/cursortool.h"
#include "data/table.h"
#include "panels/colourschemes.h"
#include "views/viewsfeature.h"

#include <exception>
#include <memory>

namespace {
const QString kNoteSource = QStringLiteral("views");
}

TViewsHost TForm1::ViewsHost()
{
    TViewsHost host;
    host.Panels = &m_panels;
    host.Options = m_viewOptions;
    host.PanelMenu = m_panelMenu;
    host.Cursors = m_cursors ? &m_cursors->Tool() : nullptr;
    host.FirstColumn = [this] { return m_table && !m_table->Columns.empty() ? m_table->Columns[0] : TValueBuffer(); };
    host.Black = [this] { return BackgroundColour == BlackScheme.Background; };
    host.SetBlack = [this](bool black) { black ? MenuItemGraphBlackClick() : MenuItemGraphWhiteClick(); };
    host.Combine = [this] { MenuItemGraphCombineClick(); };
    host.Separate = [this] { MenuItemGraphSeparateClick(); };
    host.Close = [this](int index) { ChartCloseClick(index); };
    host.Reverse = [this](int index) { ReverseChart(index); };
    host.Computed = [this] {
        QList<QPair<QString, QString>> computed;
        for (const TComputedDefinition& definition : m_computedVectors->Definitions())
            computed.append({definition.name, definition.expression});
        return computed;
    };
    host.AddComputed = [this](const QString& name, const QString& expression) {
        try {
            m_computedVectors->Add(name, expression);
            return QString();
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
    };
    // The window shows the statements' results in its dock; the batch command runs them with
    // --meas, so its pictures keep the client area the size asked for.
    if (m_use == TUse::Screen) {
        host.Meas = [this] { return m_measStatements->Text(); };
        host.RunMeas = [this](const QString& text) { m_measStatements->RunText(text); };
    }
    return host;
}

void TForm1::BuildViews()
{
    m_views = new TViewsCommands(
        {[this](const char* name, const QString& text) { return AddExtraItem(MenuItemFile, name, text); },
         [this] { return ViewsHost(); }, [this](const QString& text) { m_notes->SetNote(kNoteSource, text); },
         [](const QString& message) { TApplication::ShowError(message); }, this},
        this);
}

void TForm1::ApplyViewAfterLoad(const QString& viewFile)
{
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(this, &TForm1::FileLoaded, this, [this, viewFile, connection] {
        disconnect(*connection);
        m_views->ApplyFrom(viewFile);
    });
}
