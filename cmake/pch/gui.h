// Precompiled for the layers that draw.
#pragma once

#include "sql.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
