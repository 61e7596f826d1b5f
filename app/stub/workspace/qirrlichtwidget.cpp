/*
 * Both methods are empty, so the view never builds a device or a scene.
 */
#include "workspace/qirrlichtwidget.h"

QIrrlichtWidget::QIrrlichtWidget(QWidget* parent) : QWidget(parent) {}

void QIrrlichtWidget::init() {}
