#pragma once
// Plate boxes show what is typed in upper case, as it is typed (and as it is stored).
#include <QLineEdit>
#include <QValidator>

namespace tolvex
{

class MayusculasValidator : public QValidator
{
  public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

inline void enMayusculas(QLineEdit *e) { e->setValidator(new MayusculasValidator(e)); }

} // namespace tolvex
