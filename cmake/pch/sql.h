// Precompiled for the layers on the database.
#pragma once

#include "core.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
