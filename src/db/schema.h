#pragma once
#include <string_view>

#include "db/sqlite.h"

namespace quillstack {

// Creates every missing table and index, then adds the columns that later versions
// introduced. Safe to run on every start; throws the failing statement's DbError.
void create_tables(Connection& conn);

bool table_exists(Connection& conn, std::string_view table);

}  // namespace quillstack
