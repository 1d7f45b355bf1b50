#pragma once

#include "platform/drivers/DriverTypes.h"
#include "platform/drivers/postgres/PgCodec.h"
#include "platform/drivers/postgres/PgConnection.h"
#include "platform/drivers/postgres/PgSql.h"

#include <string>
#include <vector>

namespace drv {

// The sequential reading of one handle on the server: an order (a key, or
// -1 for file order) and a place in it. A burst of reads fetches pages of
// records beyond the last one given, each larger than the one before;
// closeRead() ends the burst, and the next read fetches again from the key
// values and position of the last record given ("keyset"), so nothing of
// the server stays open in between.
class PgCursor {
public:
    explicit PgCursor(const TableDef &def);
    PgCursor(const PgCursor &) = delete;
    PgCursor &operator=(const PgCursor &) = delete;

    void attach(pg::PgConnection *conn, const std::string &schema);
    void detach();

    void set(int key);
    void setLast(int key);
    void setFrom(int key, const char *image);
    // next() gives the record at position (its key values given), then the
    // ones after it; previous() gives it, then the ones before it.
    void resetTo(int key, pgcodec::KeyValues values, RecordPosition position);

    // True with the record in image, its position and row version; false
    // at the end. Throws pg::Error.
    bool next(char *image, RecordPosition &position, std::string &version)
    {
        return step(true, image, position, version);
    }
    bool previous(char *image, RecordPosition &position, std::string &version)
    {
        return step(false, image, position, version);
    }
    void closeRead();

private:
    enum class Anchor { Start, End, Values };

    bool step(bool forward, char *image, RecordPosition &position, std::string &version);
    bool fetch(bool forward);
    // The anchor becomes the last record the page gave.
    void anchorAtLastGiven();
    const std::string &statement(bool forward, pgsql::Bound bound, bool withRowid);

    const TableDef &m_def;
    pg::PgConnection *m_conn = nullptr;
    std::string m_schema;
    std::vector<std::string> m_statements; // by [forward][bound][withRowid], built once

    int m_key = -1;
    Anchor m_anchor = Anchor::Start;
    pgcodec::KeyValues m_values;
    RecordPosition m_rowid = 0;
    bool m_inclusive = false; // the anchor's record itself comes first
    bool m_withRowid = false; // the anchor has a position (else: every record of its values)

    pg::ResultPtr m_page;
    int m_at = 0;           // the next row of the page to give
    bool m_pageForward = true;
    bool m_pageLast = false; // the page held every record left in its direction
    int m_pageSize = 0;      // of the next fetch in this burst
    std::vector<char> m_scratch;
};

} // namespace drv
