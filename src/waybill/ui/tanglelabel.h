#pragma once
// A label whose caption is drawn at an angle (counter-clockwise from the horizontal), with an
// optional raised or lowered shadow. The editor's page side titles use it at 90 degrees.
#include <QColor>
#include <QLabel>

namespace tolvex
{

class TAngleLabel : public QLabel
{
    Q_OBJECT
  public:
    enum TStyleLabel { slNormal, slLowered, slRaised };
    Q_ENUM(TStyleLabel)
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };
    Q_ENUM(TAlignment)
    enum TTextLayout { tlTop, tlCenter, tlBottom };
    Q_ENUM(TTextLayout)

    Q_PROPERTY(int Angle READ angle WRITE setAngle)
    Q_PROPERTY(TStyleLabel Style READ labelStyle WRITE setLabelStyle)
    Q_PROPERTY(QColor ShadowColor READ shadowColor WRITE setShadowColor)
    Q_PROPERTY(TAlignment Alignment READ textAlignment WRITE setTextAlignment)
    Q_PROPERTY(TTextLayout Layout READ textLayout WRITE setTextLayout)
    Q_PROPERTY(bool Transparent READ transparent WRITE setTransparent)

    explicit TAngleLabel(QWidget *parent = nullptr);
    explicit TAngleLabel(const QString &caption, QWidget *parent = nullptr);

    int angle() const { return angle_; }
    void setAngle(int degrees); // outside 0..359 it is stored as 0
    TStyleLabel labelStyle() const { return style_; }
    void setLabelStyle(TStyleLabel s);
    QColor shadowColor() const { return shadowColor_; }
    void setShadowColor(const QColor &c);
    TAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TAlignment a);
    TTextLayout textLayout() const { return layout_; }
    void setTextLayout(TTextLayout l);
    bool transparent() const { return transparent_; }
    void setTransparent(bool t);

    // Where the caption starts (the top-left corner of the rotated text) for a caption of width tw
    // and height th in a control of width w and height h.
    static QPoint puntoInicio(int angle, TAlignment alignment, TTextLayout layout, int tw, int th, int w, int h);
    // The same for this control, its caption and font.
    QPoint puntoInicio() const;

  protected:
    void paintEvent(QPaintEvent *e) override;

  private:
    int angle_ = 0;
    TStyleLabel style_ = slRaised;
    QColor shadowColor_;
    TAlignment alignment_ = taLeftJustify;
    TTextLayout layout_ = tlTop;
    bool transparent_ = false;
};

} // namespace tolvex
