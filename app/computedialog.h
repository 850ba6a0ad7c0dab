#pragma once
// The dialog of Tools|Add computed vector…: a name, an expression and the vector names to
// insert. A fault in the expression is shown in the dialog at its position and the dialog stays
// open; nothing is added then.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class TComputeDialog : public QDialog {
    Q_OBJECT
public:
    // Adds the vector, or returns what is wrong and sets position (1-based in the expression,
    // 0 for none).
    using TTryAdd = std::function<QString(const QString& name, const QString& expression, int& position)>;
    TComputeDialog(QWidget* parent, const QStringList& names, TTryAdd tryAdd);

    // Inserts a column's name at the expression's cursor, in quotes when it cannot be written
    // plainly.
    void InsertName(const QString& name);

    QLineEdit* NameEdit{};
    QLineEdit* ExpressionEdit{};
    QListWidget* NamesList{};
    QLabel* ErrorLabel{};
    QPushButton* AddButton{};

private:
    void TryAdd();
    void CheckTyped();
    void ShowError(const QString& error, int position);
    QStringList m_names;
    TTryAdd m_tryAdd;
};

// name as an expression would reach it among names: plainly where that gives this very column,
// else in double quotes.
QString NameForExpression(const QString& name, const QStringList& names);
