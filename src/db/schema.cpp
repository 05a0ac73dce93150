/*
 * Brings a database of any earlier shape up to the current schema, in two passes that can be
 * repeated on every start. The first pass creates tables and indexes that do not exist and leaves
 * existing ones untouched. The second walks a table of migration groups and adds each column that
 * a table still lacks, followed by statements that run every time. No version number is kept: the
 * database's own catalogue decides what is left to do. No transaction is opened here, so after a
 * failure the finished steps may remain, and the next run carries on from them.
 */
#include "db/schema.h"

#include <algorithm>
#include <string>

namespace quillstack {
namespace {

// A new column added only here reaches new databases but not existing ones, because IF NOT EXISTS
// skips a table that is already there; it needs a step in kMigrations as well. The reverse is
// fine: file_data and share_class appear only in kMigrations and are added to new databases right
// after this script. The indexes run before the migrations, so they may name only columns that
// even the oldest table has. Cascading deletes work only on a connection with foreign keys
// enforced. audit_logs has no foreign key, so its rows outlast the corporation they name.
constexpr const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS corporations (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    registration_number TEXT NOT NULL,
    incorporation_date TEXT NOT NULL,
    jurisdiction TEXT NOT NULL,
    logo TEXT,
    email TEXT,
    phone TEXT,
    website TEXT,
    fiscal_year_end TEXT,
    registered_address TEXT,
    mailing_address TEXT,
    tax_info TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS directors (
    id TEXT PRIMARY KEY,
    corporation_id TEXT NOT NULL,
    name TEXT NOT NULL,
    position TEXT NOT NULL,
    email TEXT,
    phone TEXT,
    appointment_date TEXT NOT NULL,
    resignation_date TEXT,
    shareholding_percentage REAL,
    status TEXT NOT NULL DEFAULT 'Active',
    created_at TEXT NOT NULL,
    FOREIGN KEY (corporation_id) REFERENCES corporations(id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS meetings (
    id TEXT PRIMARY KEY,
    corporation_id TEXT NOT NULL,
    date TEXT NOT NULL,
    attendees TEXT NOT NULL,
    summary TEXT NOT NULL,
    created_at TEXT NOT NULL,
    FOREIGN KEY (corporation_id) REFERENCES corporations(id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS resolutions (
    id TEXT PRIMARY KEY,
    corporation_id TEXT NOT NULL,
    date TEXT NOT NULL,
    title TEXT NOT NULL,
    description TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'Pending',
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    FOREIGN KEY (corporation_id) REFERENCES corporations(id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS documents (
    id TEXT PRIMARY KEY,
    corporation_id TEXT NOT NULL,
    name TEXT NOT NULL,
    content TEXT NOT NULL,
    category TEXT NOT NULL,
    template_type TEXT NOT NULL,
    version INTEGER NOT NULL DEFAULT 1,
    hash TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    FOREIGN KEY (corporation_id) REFERENCES corporations(id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS document_versions (
    id TEXT PRIMARY KEY,
    document_id TEXT NOT NULL,
    version INTEGER NOT NULL,
    content TEXT NOT NULL,
    hash TEXT NOT NULL,
    created_at TEXT NOT NULL,
    FOREIGN KEY (document_id) REFERENCES documents(id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS shareholdings (
    id TEXT PRIMARY KEY,
    corporation_id TEXT NOT NULL,
    shareholder_name TEXT NOT NULL,
    shares INTEGER NOT NULL,
    share_type TEXT NOT NULL DEFAULT 'Common',
    certificate_number TEXT,
    issue_date TEXT,
    consideration TEXT,
    transferred_from TEXT,
    created_at TEXT NOT NULL,
    FOREIGN KEY (corporation_id) REFERENCES corporations(id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS officers (
    id TEXT PRIMARY KEY,
    corporation_id TEXT NOT NULL,
    name TEXT NOT NULL,
    title TEXT NOT NULL,
    email TEXT,
    phone TEXT,
    appointment_date TEXT NOT NULL,
    resignation_date TEXT,
    created_at TEXT NOT NULL,
    FOREIGN KEY (corporation_id) REFERENCES corporations(id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS compliance_items (
    id TEXT PRIMARY KEY,
    corporation_id TEXT NOT NULL,
    requirement TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'In Progress',
    due_date TEXT NOT NULL,
    notes TEXT,
    is_recurring INTEGER NOT NULL DEFAULT 0,
    recurrence_type TEXT DEFAULT 'yearly',
    recurrence_source_id TEXT,
    recurrence_anchor_day INTEGER,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    FOREIGN KEY (corporation_id) REFERENCES corporations(id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS recurring_events (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    month INTEGER NOT NULL,
    day INTEGER NOT NULL,
    description TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS audit_logs (
    id TEXT PRIMARY KEY,
    corporation_id TEXT,
    timestamp INTEGER NOT NULL,
    action TEXT NOT NULL,
    entity TEXT NOT NULL,
    details TEXT NOT NULL,
    hash TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS share_transactions (
    id TEXT PRIMARY KEY,
    corporation_id TEXT NOT NULL,
    transaction_type TEXT NOT NULL,
    transaction_date TEXT NOT NULL,
    shareholder_name TEXT NOT NULL,
    from_shareholder TEXT,
    shares INTEGER NOT NULL,
    share_type TEXT NOT NULL DEFAULT 'Common',
    share_class TEXT,
    certificate_number TEXT,
    consideration TEXT,
    notes TEXT,
    created_at TEXT NOT NULL,
    FOREIGN KEY (corporation_id) REFERENCES corporations(id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS settings (
    key TEXT PRIMARY KEY,
    value_json TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_directors_corporation ON directors(corporation_id);
CREATE INDEX IF NOT EXISTS idx_meetings_corporation ON meetings(corporation_id);
CREATE INDEX IF NOT EXISTS idx_meetings_date ON meetings(date);
CREATE INDEX IF NOT EXISTS idx_resolutions_corporation ON resolutions(corporation_id);
CREATE INDEX IF NOT EXISTS idx_resolutions_status ON resolutions(status);
CREATE INDEX IF NOT EXISTS idx_documents_corporation ON documents(corporation_id);
CREATE INDEX IF NOT EXISTS idx_documents_category ON documents(category);
CREATE INDEX IF NOT EXISTS idx_document_versions_document ON document_versions(document_id);
CREATE INDEX IF NOT EXISTS idx_shareholdings_corporation ON shareholdings(corporation_id);
CREATE INDEX IF NOT EXISTS idx_officers_corporation ON officers(corporation_id);
CREATE INDEX IF NOT EXISTS idx_compliance_corporation ON compliance_items(corporation_id);
CREATE INDEX IF NOT EXISTS idx_compliance_status ON compliance_items(status);
CREATE INDEX IF NOT EXISTS idx_audit_logs_timestamp ON audit_logs(timestamp);
CREATE INDEX IF NOT EXISTS idx_audit_logs_action ON audit_logs(action);
CREATE INDEX IF NOT EXISTS idx_share_transactions_corp ON share_transactions(corporation_id);
CREATE INDEX IF NOT EXISTS idx_share_transactions_date ON share_transactions(transaction_date);
)SQL";

// Pairs a column with the statement that adds it. SQLite has no IF NOT EXISTS for ADD COLUMN, so
// the name is looked up first.
struct ColumnStep {
  // Must be the very column that the statement adds. With another name the test would keep
  // failing, and the second start would stop on a duplicate column.
  const char* column;
  // A NOT NULL column needs a non-null default here, as is_recurring has with 0, because SQLite
  // must have a value for the rows already stored.
  const char* statement;
};

// The work for one table: its column steps in order, then its unconditional statements. The whole
// group is skipped when the table does not exist.
struct MigrationGroup {
  const char* table;
  // An initializer_list only refers to its elements. The arrays behind the braces in kMigrations
  // live as long as that constant, but a list taken from a temporary would be left dangling.
  std::initializer_list<ColumnStep> columns;
  // Run on every start, so each statement must be harmless when repeated. They come after the
  // column steps and may use the columns added there.
  std::initializer_list<const char*> always;
};

// Groups run from top to bottom, and a table may appear twice, since every column is tested
// separately. The recurrence index sits here rather than in kSchema because an older table gains
// its column only in this group. It is unique but partial: two items cannot share one
// recurrence_source_id, while any number may have NULL. The closing updates turn NULL or text in
// the two rights columns into 1 and leave a stored 0 alone; an INTEGER column can hold text that
// does not look like a number, and Statement's integer readers throw on it.
const MigrationGroup kMigrations[] = {
    {"shareholdings",
     {{"certificate_number", "ALTER TABLE shareholdings ADD COLUMN certificate_number TEXT"},
      {"issue_date", "ALTER TABLE shareholdings ADD COLUMN issue_date TEXT"},
      {"consideration", "ALTER TABLE shareholdings ADD COLUMN consideration TEXT"},
      {"transferred_from", "ALTER TABLE shareholdings ADD COLUMN transferred_from TEXT"}},
     {}},
    {"documents",
     {{"template_type", "ALTER TABLE documents ADD COLUMN template_type TEXT NOT NULL DEFAULT ''"},
      {"file_data", "ALTER TABLE documents ADD COLUMN file_data TEXT"},
      {"file_type", "ALTER TABLE documents ADD COLUMN file_type TEXT"},
      {"file_name", "ALTER TABLE documents ADD COLUMN file_name TEXT"},
      {"file_size", "ALTER TABLE documents ADD COLUMN file_size INTEGER"}},
     {}},
    {"compliance_items",
     {{"recurrence_source_id", "ALTER TABLE compliance_items ADD COLUMN recurrence_source_id TEXT"},
      {"recurrence_anchor_day",
       "ALTER TABLE compliance_items ADD COLUMN recurrence_anchor_day INTEGER"}},
     {"CREATE UNIQUE INDEX IF NOT EXISTS idx_compliance_recurrence_source\n"
      "ON compliance_items(recurrence_source_id)\n"
      "WHERE recurrence_source_id IS NOT NULL"}},
    {"audit_logs",
     {{"corporation_id", "ALTER TABLE audit_logs ADD COLUMN corporation_id TEXT"}},
     {}},
    {"compliance_items",
     {{"is_recurring",
       "ALTER TABLE compliance_items ADD COLUMN is_recurring INTEGER NOT NULL DEFAULT 0"},
      {"recurrence_type",
       "ALTER TABLE compliance_items ADD COLUMN recurrence_type TEXT DEFAULT 'yearly'"}},
     {}},
    {"corporations",
     {{"logo", "ALTER TABLE corporations ADD COLUMN logo TEXT"},
      {"email", "ALTER TABLE corporations ADD COLUMN email TEXT"},
      {"phone", "ALTER TABLE corporations ADD COLUMN phone TEXT"},
      {"website", "ALTER TABLE corporations ADD COLUMN website TEXT"},
      {"fiscal_year_end", "ALTER TABLE corporations ADD COLUMN fiscal_year_end TEXT"},
      {"registered_address", "ALTER TABLE corporations ADD COLUMN registered_address TEXT"},
      {"mailing_address", "ALTER TABLE corporations ADD COLUMN mailing_address TEXT"},
      {"tax_info", "ALTER TABLE corporations ADD COLUMN tax_info TEXT"}},
     {}},
    {"shareholdings",
     {{"share_class", "ALTER TABLE shareholdings ADD COLUMN share_class TEXT"},
      {"dividend_rights", "ALTER TABLE shareholdings ADD COLUMN dividend_rights INTEGER DEFAULT 1"},
      {"voting_rights", "ALTER TABLE shareholdings ADD COLUMN voting_rights INTEGER DEFAULT 1"}},
     {"UPDATE shareholdings SET dividend_rights = 1 WHERE dividend_rights IS NULL OR "
      "typeof(dividend_rights) = 'text'",
      "UPDATE shareholdings SET voting_rights = 1 WHERE voting_rights IS NULL OR "
      "typeof(voting_rights) = 'text'"}},
};

// Answers the first column of the first row. An empty `bound` means that nothing is bound, which
// suits SQL without parameters; with ?1 in the text it stays NULL and equals no name.
int count_of(Connection& conn, std::string_view sql, std::string_view bound) {
  try {
    Statement st(conn, sql);
    if (!bound.empty()) st.bind(1, bound);
    if (!st.step()) return 0;
    return st.i32(0);
  } catch (const DbError&) {
    // A failed lookup looks the same as a count of zero. For a column, the ALTER that follows then
    // succeeds or reports the real error; for a table, the group is skipped.
    return 0;
  }
}

// The column test formats names into SQL, so it only ever accepts our own constant names.
bool is_plain_identifier(std::string_view name) {
  // all_of is true for an empty range, so emptiness is tested separately. Digits and capitals are
  // refused too: a column called "line2" would always be reported as absent, and its ALTER would
  // fail on the second start.
  return !name.empty() && std::all_of(name.begin(), name.end(),
                                      [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; });
}

bool column_exists(Connection& conn, std::string_view table, std::string_view column) {
  if (!is_plain_identifier(table) || !is_plain_identifier(column)) return false;
  const std::string sql = "SELECT COUNT(*) FROM pragma_table_info('" + std::string(table) +
                          "') WHERE name = '" + std::string(column) + "'";
  // Each column makes its own SQL text and so takes its own place in the connection's statement
  // cache. The 25 steps in kMigrations and the one table lookup use up to 26 of the 128 places.
  return count_of(conn, sql, {}) > 0;
}

void run_migrations(Connection& conn) {
  for (const MigrationGroup& group : kMigrations) {
    if (!table_exists(conn, group.table)) continue;
    for (const ColumnStep& step : group.columns) {
      // Tested immediately before its own statement, so a table that has only some of its columns
      // gets just the rest.
      if (!column_exists(conn, group.table, step.column)) conn.execute_batch(step.statement);
    }
    for (const char* statement : group.always) conn.execute_batch(statement);
  }
}

}  // namespace

// Matches the name exactly, case included, although SQLite itself ignores case in table names.
// Views and temporary tables are not found, and a lookup that fails answers false.
bool table_exists(Connection& conn, std::string_view table) {
  return count_of(conn, "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name=?1",
                  table) > 0;
}

void create_tables(Connection& conn) {
  // Must come first: run_migrations passes over tables that do not exist, so on a new database it
  // would otherwise add nothing.
  conn.execute_batch(kSchema);
  run_migrations(conn);
}

}  // namespace quillstack
