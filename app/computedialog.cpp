/*
 * Lets the user type a name and an expression over a list of column names, and leaves the adding
 * itself to the function given to the constructor. Each edit of the expression is parsed and
 * nothing more; pressing Add calls that function with both texts, and the error text it returns
 * decides whether the dialog accepts or stays open. Both paths show a fault in the same label,
 * with positions counted from 1. A name picked from the list goes in at the cursor, in the form
 * the parser reads back as that column.
 */
#include "app/computedialog.h"

#include "compute/expression.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// Asks the parser itself instead of testing characters. If a name such as a-b reads as a
// subtraction, the root is no Column node and the quoted form is returned; a name that fails to
// parse ends there too.
QString NameForExpression(const QString& name, const QStringList& names)
{
    // With duplicate names this is the first one's index.
    const qsizetype index = names.indexOf(name);
    try {
        const TExpression plain = TExpression::Parse(name, names);
        const TExprNode& root = plain.Nodes()[static_cast<std::size_t>(plain.Root())];
        // The index must match as well, because a plain name can parse as a column and still reach
        // a different one.
        if (root.op == TExprOp::Column && root.column == index)
            return name;
    } catch (const EExpressionError&) {
    }
    // A quote inside the name is doubled, so a"b becomes "a""b".
    QString quoted = name;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QStringLiteral("\"") + quoted + QStringLiteral("\"");
}

TComputeDialog::TComputeDialog(QWidget* parent, const QStringList& names, TTryAdd tryAdd)
    : QDialog(parent), m_names(names), m_tryAdd(std::move(tryAdd))
{
    setObjectName(QStringLiteral("DialogComputedVector"));
    setWindowTitle(QStringLiteral("Add computed vector"));

    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName(QStringLiteral("EditComputedName"));
    NameEdit->setPlaceholderText(QStringLiteral("the expression itself"));
    ExpressionEdit = new QLineEdit(this);
    ExpressionEdit->setObjectName(QStringLiteral("EditComputedExpression"));
    ExpressionEdit->setPlaceholderText(QStringLiteral("e.g. V(in)-V(out), db(V(out)), d(V(out)), shift(V(in), 1u)"));
    ExpressionEdit->setMinimumWidth(380);
    ExpressionEdit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Read as it is typed, so a fault shows before Add is pressed (reading is cheap; the
    // columns are only computed on Add).
    connect(ExpressionEdit, &QLineEdit::textChanged, this, &TComputeDialog::CheckTyped);

    NamesList = new QListWidget(this);
    NamesList->setObjectName(QStringLiteral("ListComputedNames"));
    for (const QString& name : names)
        NamesList->addItem(name);
    NamesList->setToolTip(QStringLiteral("Double-click a name to insert it into the expression"));
    // The item's text is handed on as the column name, so the rows must show the names unaltered.
    connect(NamesList, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { InsertName(item->text()); });

    ErrorLabel = new QLabel(this);
    ErrorLabel->setObjectName(QStringLiteral("LabelComputedError"));
    ErrorLabel->setWordWrap(true);
    ErrorLabel->setStyleSheet(QStringLiteral("QLabel { color: #B00000; }"));
    // As rich text, a < in an expression could be taken for markup, and the blanks that place the
    // fault mark would collapse.
    ErrorLabel->setTextFormat(Qt::PlainText);
    ErrorLabel->hide();

    auto* help = new QLabel(QStringLiteral(
        "+ - * / ^, parentheses; numbers with f p n u m k meg g t; x = the first column; a name in "
        "\"quotes\" when it cannot be written plainly.\nabs sqrt exp ln log10 sin cos tan atan2 min max "
        "db deg; d integ avg rms along the first column; shift(y, dx); unwrap gd of a phase in degrees; re im of a complex NAME (its db and ph)."), this);
    help->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    AddButton = buttons->addButton(QStringLiteral("Add"), QDialogButtonBox::AcceptRole);
    AddButton->setObjectName(QStringLiteral("ButtonComputedAdd"));
    AddButton->setDefault(true);
    // The accept role leads to TryAdd, not to accept(), so a failed Add leaves the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &TComputeDialog::TryAdd);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name:"), NameEdit);
    form->addRow(QStringLiteral("Expression:"), ExpressionEdit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(ErrorLabel);
    layout->addWidget(new QLabel(QStringLiteral("Vectors (double-click to insert):"), this));
    layout->addWidget(NamesList);
    layout->addWidget(help);
    layout->addWidget(buttons);
    // Read top to bottom: the name first, then the expression and the list of names.
    setTabOrder(NameEdit, ExpressionEdit);
    setTabOrder(ExpressionEdit, NamesList);
    NameEdit->setFocus();
}

void TComputeDialog::InsertName(const QString& name)
{
    // insert() replaces any selected text and sends textChanged, so CheckTyped judges the new text
    // at once.
    ExpressionEdit->insert(NameForExpression(name, m_names));
    ExpressionEdit->setFocus();
}

void TComputeDialog::CheckTyped()
{
    const QString text = ExpressionEdit->text();
    // An empty field is no fault while typing; it also clears the message of the text just
    // deleted.
    if (text.trimmed().isEmpty()) {
        ErrorLabel->hide();
        return;
    }
    try {
        // The parsed result is dropped; what counts is whether parsing throws.
        TExpression::Parse(text, m_names);
        ErrorLabel->hide();
    } catch (const EExpressionError& e) {
        ShowError(QString::fromUtf8(e.what()), e.Position());
    }
}

void TComputeDialog::ShowError(const QString& error, int position)
{
    QString shown = error;
    // Position 3 gives two blanks and then the mark, under the third character.
    if (position > 0) {
        // The expression again with a mark under the fault, in the expression's own font.
        shown += QStringLiteral("\n") + ExpressionEdit->text() + QStringLiteral("\n") + QString(position - 1, u' ')
                 + QStringLiteral("^");
        ErrorLabel->setFont(ExpressionEdit->font());
    }
    ErrorLabel->setText(shown);
    ErrorLabel->show();
}

void TComputeDialog::TryAdd()
{
    // Stays 0 unless the function sets it, and then the error is shown without a mark.
    int position = 0;
    const QString error = m_tryAdd(NameEdit->text(), ExpressionEdit->text(), position);
    if (error.isEmpty()) {
        accept();
        return;
    }
    ShowError(error, position);
    if (position > 0) {
        ExpressionEdit->setFocus();
        // Selections count from 0, so position 5 selects the character at index 4 and typing
        // replaces it.
        ExpressionEdit->setSelection(position - 1, 1);
    }
}
