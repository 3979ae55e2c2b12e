/*
 * Page 2 of the editor, grain and load. The constructor builds a left column with grain, type,
 * harvest, contract, the weighed-at-destination switch, quality and weights, and a right column
 * with remarks and the origin group. It then wires the page's rules: the harvest arrows step
 * edtCosecha through campanaAnterior and campanaSiguiente, gross and tare recompute the net, the
 * check box swaps the estimate for the weights, and the remarks are held to 150 characters. leer
 * copies every widget into a ValoresCP and mostrar copies one back, setting enablement directly
 * rather than through pesadaCambiada.
 */
#include "waybill/ui/paginagranos.h"

#include "tables/campana.h"
#include "waybill/editorcp.h"
#include "waybill/ui/controlescp.h"
#include "waybill/ui/tanglelabel.h"
#include "widgets/lookupcombo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

namespace tolvex
{

PaginaGranos::PaginaGranos(ModeloCP modelo, QWidget *parent) : QWidget(parent)
{
    // Two columns: the grain and weights on the left, remarks and origin on the right.
    auto *p = this;
    QHBoxLayout *h = nullptr;
    if (modelo == ModeloCP::Anterior) {
        auto *v = new QVBoxLayout(p);
        v->addLayout(
            encabezado(QStringLiteral("2"), QStringLiteral(" DATOS DE LOS GRANOS / ESPECIES TRANSPORTADOS"), p));
        h = new QHBoxLayout;
        v->addLayout(h, 1);
    } else {
        h = new QHBoxLayout(p);
        h->addWidget(tituloLateral(QStringLiteral("2 - GRANOS / ESPECIE"), p, "AngleLabel2"));
    }
    auto *g = new QGridLayout;
    g->setVerticalSpacing(4);
    h->addLayout(g, 1);
    // The captions and object names of both lists come from the shared table indexed by Lista.
    const auto &ls = listasCP();
    int r = 0;
    for (int l : {LGrano, LTipo}) {
        g->addWidget(new QLabel(ls[l].caption, p), r, 0);
        auto *c = new QComboBox(p);
        c->setObjectName(ls[l].control);
        (l == LGrano ? cmbGrano : cmbTipo) = c;
        g->addWidget(c, r++, 1);
    }
    g->addWidget(new QLabel(QStringLiteral(" Cosecha"), p), r, 0);
    auto *cos = new QHBoxLayout;
    spbAnterior = new QToolButton(p);
    spbAnterior->setObjectName(QStringLiteral("spbAnterior"));
    spbAnterior->setArrowType(Qt::LeftArrow);
    edtCosecha = new QLineEdit(p);
    edtCosecha->setObjectName(QStringLiteral("edtCosecha"));
    // Read only: the harvest changes only through the two arrows.
    edtCosecha->setReadOnly(true);
    edtCosecha->setAlignment(Qt::AlignCenter);
    edtCosecha->setFixedWidth(90);
    spbSiguiente = new QToolButton(p);
    spbSiguiente->setObjectName(QStringLiteral("spbSiguiente"));
    spbSiguiente->setArrowType(Qt::RightArrow);
    cos->addWidget(spbAnterior);
    cos->addWidget(edtCosecha);
    cos->addWidget(spbSiguiente);
    cos->addStretch(1);
    g->addLayout(cos, r++, 1);
    g->addWidget(new QLabel(QStringLiteral(" Contrato Nro"), p), r, 0);
    // The box starts with the text "Sin contrato" rather than empty; mostrar replaces it.
    edtContrato = new QLineEdit(QStringLiteral("Sin contrato"), p);
    edtContrato->setObjectName(QStringLiteral("edtContrato"));
    g->addWidget(edtContrato, r++, 1);

    chkPesada = new QCheckBox(QStringLiteral("La carga será pesada\nen destino"), p);
    chkPesada->setObjectName(QStringLiteral("chkPesada"));
    g->addWidget(chkPesada, r++, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral(" Kgs. Estimados"), p), r, 0);
    edtKgsEstimados = cajaDigitos(p, QStringLiteral("edtKgsEstimados"));
    // Starts disabled and grey because the check box starts unchecked, matching what
    // pesadaCambiada would set.
    habilitar(edtKgsEstimados, false);
    g->addWidget(edtKgsEstimados, r++, 1);

    auto *cal = new QGroupBox(QStringLiteral(" Declaración de Calidad"), p);
    auto *cl = new QHBoxLayout(cal);
    cl->setContentsMargins(6, 2, 6, 2);
    rbtConforme = new QRadioButton(QStringLiteral(" Conforme"), cal);
    rbtConforme->setObjectName(QStringLiteral("rbtConforme"));
    rbtCondicional = new QRadioButton(QStringLiteral(" Condicional"), cal);
    rbtCondicional->setObjectName(QStringLiteral("rbtCondicional"));
    cl->addWidget(rbtConforme);
    cl->addWidget(rbtCondicional);
    // The radios keep their whole height however tight the page's rows are.
    for (QRadioButton *r : {rbtConforme, rbtCondicional})
        r->setMinimumHeight(r->sizeHint().height());
    // Taken after the radios' heights are fixed, so the group cannot shrink below them.
    cal->setMinimumHeight(cal->minimumSizeHint().height());
    g->addWidget(cal, r++, 0, 1, 2);

    const char *const pesos[] = {" Peso Bruto (Kgrs.)", " Peso Tara (Kgrs.)", " Peso Neto (Kgrs.)"};
    const char *const nombres[] = {"edtPesoBruto", "edtPesoTara", "edtPesoNeto"};
    QLineEdit **cajas[] = {&edtPesoBruto, &edtPesoTara, &edtPesoNeto};
    for (int i = 0; i < 3; ++i) {
        g->addWidget(new QLabel(QString::fromUtf8(pesos[i]), p), r, 0);
        *cajas[i] = cajaDigitos(p, QLatin1String(nombres[i]));
        g->addWidget(*cajas[i], r++, 1);
    }
    // The computed net can be negative (tare over gross): the box must take the sign too.
    edtPesoNeto->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*")), edtPesoNeto));
    // The stretch goes to the row after the last weight, so spare height collects below the fields
    // instead of spreading them apart.
    g->setRowStretch(r, 1);

    auto *der = new QVBoxLayout;
    h->addLayout(der, 1);
    der->addWidget(new QLabel(QStringLiteral("Observaciones:"), p));
    edtObservaciones = new QPlainTextEdit(p);
    edtObservaciones->setObjectName(QStringLiteral("edtObservaciones"));
    edtObservaciones->setFixedHeight(60);
    der->addWidget(edtObservaciones);

    auto *proc = new QGroupBox(QStringLiteral("PROCEDENCIA DE LA MERCADERÍA"), p);
    auto *pg = new QGridLayout(proc);
    pg->setVerticalSpacing(4);
    pg->addWidget(new QLabel(QStringLiteral(" Dirección"), proc), 0, 0);
    cmbDireccionProcedenciaQ = new LookupCombo(proc);
    cmbDireccionProcedenciaQ->setObjectName(QStringLiteral("cmbDireccionProcedenciaQ"));
    pg->addWidget(cmbDireccionProcedenciaQ, 0, 1);
    memProcedencia = new QPlainTextEdit(proc);
    memProcedencia->setObjectName(QStringLiteral("memProcedencia"));
    memProcedencia->setEnabled(false);
    memProcedencia->setFixedHeight(44);
    pg->addWidget(memProcedencia, 1, 1);
    pg->addWidget(new QLabel(QStringLiteral(" Establecimiento"), proc), 2, 0);
    edtProcedenciaEstablecimiento = new QLineEdit(proc);
    edtProcedenciaEstablecimiento->setObjectName(QStringLiteral("edtProcedenciaEstablecimiento"));
    edtProcedenciaEstablecimiento->setToolTip(
        QStringLiteral("Si este campo viene preimpreso \r\nen la carta de porte dejarlo en blanco"));
    pg->addWidget(edtProcedenciaEstablecimiento, 2, 1);
    pg->addWidget(new QLabel(QStringLiteral(" Localidad"), proc), 3, 0);
    edtProcedenciaLocalidad = cajaSoloLectura(proc, QStringLiteral("edtProcedenciaLocalidad"), false);
    pg->addWidget(edtProcedenciaLocalidad, 3, 1);
    pg->addWidget(new QLabel(QStringLiteral(" Provincia"), proc), 4, 0);
    edtProcedenciaProvincia = cajaSoloLectura(proc, QStringLiteral("edtProcedenciaProvincia"), false);
    pg->addWidget(edtProcedenciaProvincia, 4, 1);
    pg->setColumnStretch(1, 1);
    der->addWidget(proc);
    der->addStretch(1);

    // Connected to clicked, which fires only on user clicks. The setChecked call in mostrar
    // therefore does not empty any box.
    connect(chkPesada, &QCheckBox::clicked, this, &PaginaGranos::pesadaCambiada);
    connect(spbAnterior, &QToolButton::clicked, this,
            [this] { edtCosecha->setText(campanaAnterior(edtCosecha->text())); });
    connect(spbSiguiente, &QToolButton::clicked, this,
            [this] { edtCosecha->setText(campanaSiguiente(edtCosecha->text())); });
    // textChanged also fires on setText. So when mostrar sets gross and tare, the net is
    // recomputed twice before mostrar writes the stored net, and the stored net is what remains.
    connect(edtPesoBruto, &QLineEdit::textChanged, this, &PaginaGranos::recalcularNeto);
    connect(edtPesoTara, &QLineEdit::textChanged, this, &PaginaGranos::recalcularNeto);
    connect(edtObservaciones, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = edtObservaciones->toPlainText();
        // Example: 148 characters plus 5 pasted gives 153, so extra is 3.
        const int extra = int(t.length()) - 150;
        if (extra <= 0)
            return;
        // Drop what overflowed where it was typed or pasted; the cursor stays where it was.
        QTextCursor c = edtObservaciones->textCursor();
        const int pos = c.position();
        // Pasting at 10 leaves the cursor at 15, so characters 12 to 15 are cut: the last ones
        // pasted. The removal fires textChanged again, which finds 150 characters and returns.
        if (pos >= extra) {
            c.setPosition(pos - extra);
            c.setPosition(pos, QTextCursor::KeepAnchor);
            c.removeSelectedText();
        } else {
            // A cursor before position extra does not have all the overflow behind it, so the text
            // is cut to its first 150 characters instead. This fires textChanged once more, with
            // no overflow.
            edtObservaciones->setPlainText(t.left(150));
        }
    });
}

void PaginaGranos::pesadaCambiada()
{
    const bool pesada = chkPesada->isChecked();
    // When the load is weighed at destination, only the estimate is offered; otherwise only gross,
    // tare and net are offered.
    habilitar(edtKgsEstimados, pesada);
    // The estimate is emptied on every change in either direction. The weights are emptied only
    // when they are being disabled.
    edtKgsEstimados->clear();
    for (QLineEdit *e : {edtPesoBruto, edtPesoTara, edtPesoNeto}) {
        habilitar(e, !pesada);
        if (pesada)
            e->clear();
    }
}

// Runs on every change to gross or tare, overwriting any net typed by hand.
void PaginaGranos::recalcularNeto() { edtPesoNeto->setText(pesoNeto(edtPesoBruto->text(), edtPesoTara->text())); }

void PaginaGranos::sinCalidad()
{
    for (QRadioButton *r : {rbtConforme, rbtCondicional}) {
        // An auto-exclusive radio that is checked refuses to be unchecked. Lifting exclusivity for
        // the call lets each one clear, and then exclusivity is restored.
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(true);
    }
}

void PaginaGranos::leer(ValoresCP &v) const
{
    // Grain is read as shown, without eleccion, unlike the type list.
    v.cmbGrano = cmbGrano->currentText();
    v.cmbTipo = eleccion(cmbTipo->currentText());
    v.edtCosecha = edtCosecha->text();
    v.edtContrato = edtContrato->text();
    v.chkPesada = chkPesada->isChecked();
    v.edtKgsEstimados = edtKgsEstimados->text();
    v.rbtConforme = rbtConforme->isChecked();
    v.rbtCondicional = rbtCondicional->isChecked();
    v.edtPesoBruto = edtPesoBruto->text();
    v.edtPesoTara = edtPesoTara->text();
    v.edtPesoNeto = edtPesoNeto->text();
    v.edtObservaciones = edtObservaciones->toPlainText();
    const QVariant k = cmbDireccionProcedenciaQ->key();
    // Only a present, non-negative key is stored. Otherwise procedenciaKey keeps what v already
    // held.
    if (k.isValid() && !k.isNull() && k.toLongLong() >= 0)
        v.procedenciaKey = k.toLongLong();
    v.cmbDireccionProcedenciaQ = eleccion(cmbDireccionProcedenciaQ->currentText());
    v.memProcedencia = memProcedencia->toPlainText();
    v.edtProcedenciaEstablecimiento = edtProcedenciaEstablecimiento->text();
    v.edtProcedenciaLocalidad = edtProcedenciaLocalidad->text();
    v.edtProcedenciaProvincia = edtProcedenciaProvincia->text();
}

void PaginaGranos::mostrar(const ValoresCP &v)
{
    seleccionar(cmbGrano, v.cmbGrano);
    seleccionar(cmbTipo, v.cmbTipo);
    edtCosecha->setText(v.edtCosecha);
    edtContrato->setText(v.edtContrato);
    chkPesada->setChecked(v.chkPesada);
    // Enablement is set directly, as pesadaCambiada would set it, but without clearing any box, so
    // the stored values below survive.
    habilitar(edtKgsEstimados, v.chkPesada);
    for (QLineEdit *e : {edtPesoBruto, edtPesoTara, edtPesoNeto})
        habilitar(e, !v.chkPesada);
    edtKgsEstimados->setText(v.edtKgsEstimados);
    // Cleared first so that a value with neither flag shows no quality. If both flags are set,
    // Conforme wins.
    sinCalidad();
    if (v.rbtConforme)
        rbtConforme->setChecked(true);
    else if (v.rbtCondicional)
        rbtCondicional->setChecked(true);
    edtPesoBruto->setText(v.edtPesoBruto);
    edtPesoTara->setText(v.edtPesoTara);
    edtPesoNeto->setText(v.edtPesoNeto);
    // setPlainText also triggers the 150-character rule. The cursor is then at 0, so longer stored
    // remarks are cut to their first 150 characters.
    edtObservaciones->setPlainText(v.edtObservaciones);
    {
        // Signals are blocked so that selecting the stored origin fires no slot connected to the
        // list. An empty key selects nothing.
        QSignalBlocker block(cmbDireccionProcedenciaQ);
        cmbDireccionProcedenciaQ->setKey(v.procedenciaKey ? QVariant(*v.procedenciaKey) : QVariant());
    }
    memProcedencia->setPlainText(v.memProcedencia);
    edtProcedenciaEstablecimiento->setText(v.edtProcedenciaEstablecimiento);
    edtProcedenciaLocalidad->setText(v.edtProcedenciaLocalidad);
    edtProcedenciaProvincia->setText(v.edtProcedenciaProvincia);
}

} // namespace tolvex
