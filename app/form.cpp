// The form description: the main window's components and their settings, built in one place.

#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "loading/loader.h"
#include "panels/speedbutton.h"

#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QMenuBar>
#include <QPainter>

#include <functional>

namespace {

// The client area: shades from light lavender at the bottom to white at the top.
class TFormClient : public QWidget {
public:
    explicit TFormClient(QWidget* parent) : QWidget(parent) {}
    std::function<void()> onResize;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient gradient(QPointF(width() / 2.0, height()), QPointF(width() / 2.0, 0));
        gradient.setColorAt(0.0, QColor::fromRgba(0xFFD6D3F6));
        gradient.setColorAt(1.0, QColor::fromRgba(0xFFFFFFFF));
        painter.fillRect(rect(), gradient);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (onResize)
            onResize();
    }
};

// The read-out box: a filled, outlined rectangle drawn at 0.6 opacity with its labels.
class TRectangle : public QWidget {
public:
    explicit TRectangle(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(QColor::fromRgba(0xFF2F4F4F));
        painter.setBrush(QColor::fromRgba(0xFF9370DB));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

QLabel* MakeBoxLabel(QWidget* box, const char* name, const QString& text, int top)
{
    auto* label = new QLabel(text, box);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(2, top, 100, 17);
    label->setWordWrap(false);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgba(0xFFFFFFFF));
    label->setPalette(p);
    return label;
}

}  // namespace

TForm1::TForm1(QWidget* parent, TUse use) : QMainWindow(parent), m_use(use)
{
    m_panels.SetWindow({[this] { AddChart(); }, [this] { ArrangeCharts(); }, [this] { ApplyColourScheme(); },
                        [this] { return ClientArea ? ClientArea->size() : QSize(); }});
    BuildForm(use);
}

TForm1::~TForm1()
{
    // Hidden first, while every part is whole: a field that loses the focus takes its last edit
    // then (the measurement table refreshes from it), not from inside the destruction.
    hide();
    // A load that runs is cancelled and its thread waited for before anything it reports to goes.
    delete m_loader;
    m_loader = nullptr;
    // The series first, all at once through their holder (each detaches from its panel), so
    // that no panel deletes its series one by one out of a long child list; then the children
    // go with the window. Empty the lists first so nothing can reach a destroyed object.
    m_panels.ClearVectors();
    delete m_seriesHolder;
    m_panels.TakeAll();
}

QFileDialog* TForm1::MakeOpenDialogCSV()
{
    auto* dialog = new QFileDialog(this);
    dialog->setObjectName(QStringLiteral("OpenDialogCSV"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // Raw files of other simulators are known by their content; their filter only helps to find them.
    dialog->setNameFilters({QStringLiteral("All supported formats (*.csv *.dat)"),
                            QStringLiteral("csv (*.csv)"), QStringLiteral("dat (*.dat)"), QStringLiteral("raw (*.raw)")});
    dialog->selectNameFilter(dialog->nameFilters().constFirst());
    return dialog;
}

void TForm1::BuildFileDialogs()
{
    OpenDialogCSV = MakeOpenDialogCSV();

    SaveDialogSVG = new QFileDialog(this);
    SaveDialogSVG->setObjectName(QStringLiteral("SaveDialogSVG"));
    SaveDialogSVG->setOption(QFileDialog::DontUseNativeDialog);
    SaveDialogSVG->setOption(QFileDialog::DontConfirmOverwrite);  // files are replaced without asking
    SaveDialogSVG->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialogSVG->setFileMode(QFileDialog::AnyFile);
    SaveDialogSVG->setDefaultSuffix(QStringLiteral("svg"));
    SaveDialogSVG->setNameFilters({QStringLiteral("SVG (*.svg)")});
    SaveDialogSVG->setSizeGripEnabled(true);
    SaveDialogSVG->selectFile(QStringLiteral("chart.svg"));
}

void TForm1::BuildForm(TUse use)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Zintra"));

    auto* client = new TFormClient(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->onResize = [this] { FormResize(); };
    ClientArea = client;
    setCentralWidget(client);

    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    MainMenu1->setNativeMenuBar(false);
    auto addMenu = [this](const char* name, const QString& text) {
        QMenu* menu = MainMenu1->addMenu(text);
        menu->setObjectName(QString::fromLatin1(name));
        return menu;
    };
    auto addItem = [this](QMenu* menu, const char* name, const QString& text, auto handler) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    MenuItemFile = addMenu("MenuItemFile", QStringLiteral("File"));
    MenuItemFileLoad = addItem(MenuItemFile, "MenuItemFileLoad", QStringLiteral("Load"), &TForm1::MenuItemFileLoadClick);
    MenuItemGraph = addMenu("MenuItemGraph", QStringLiteral("Graph"));
    MenuItemGraphCombine = addItem(MenuItemGraph, "MenuItemGraphCombine", QStringLiteral("Combine graphs"), &TForm1::MenuItemGraphCombineClick);
    MenuItemGraphSeparate = addItem(MenuItemGraph, "MenuItemGraphSeparate", QStringLiteral("Separate graphs"), &TForm1::MenuItemGraphSeparateClick);
    MenuItemGraphBlack = addItem(MenuItemGraph, "MenuItemGraphBlack", QStringLiteral("Black background"), &TForm1::MenuItemGraphBlackClick);
    MenuItemGraphWhite = addItem(MenuItemGraph, "MenuItemGraphWhite", QStringLiteral("White background"), &TForm1::MenuItemGraphWhiteClick);
    MenuItemHelp = addMenu("MenuItemHelp", QStringLiteral("Help"));
    MenuItemHelpAbout = addItem(MenuItemHelp, "MenuItemHelpAbout", QStringLiteral("About"), &TForm1::MenuItemHelpAboutClick);
    MenuItemHelpHelp = addItem(MenuItemHelp, "MenuItemHelpHelp", QStringLiteral("Help on Zintra"), &TForm1::MenuItemHelpHelpClick);
    MenuItemOutput = addMenu("MenuItemOutput", QStringLiteral("Output"));
    MenuItemOutputSVG = addItem(MenuItemOutput, "MenuItemOutputSVG", QStringLiteral("Write graphs to SVG"), &TForm1::MenuItemOutputSVGClick);

    if (use == TUse::Screen)
        BuildFileDialogs();

    Rectangle1 = new TRectangle(ClientArea);
    Rectangle1->setObjectName(QStringLiteral("Rectangle1"));
    Rectangle1->setGeometry(8, 8, 104, 49);
    auto* opacity = new QGraphicsOpacityEffect(Rectangle1);
    opacity->setOpacity(0.6);
    Rectangle1->setGraphicsEffect(opacity);
    LabelVector = MakeBoxLabel(Rectangle1, "LabelVector", QString(), 2);
    LabelCoordX = MakeBoxLabel(Rectangle1, "LabelCoordX", QStringLiteral("x="), 16);
    LabelCoordY = MakeBoxLabel(Rectangle1, "LabelCoordY", QStringLiteral("y="), 30);
    Rectangle1->hide();

    BuildComforts();  // shortcuts, drops, the watch on the loaded file (app/reload.cpp)
    BuildFeatures();

    // A 672 x 512 client area; the menu bar sits above it.
    resize(672, 512 + MainMenu1->sizeHint().height());
}
