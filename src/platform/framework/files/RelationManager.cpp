/*
 * Finds the related records that a change or delete touches and applies the rules to them, in one
 * transaction when other files take part and UseLogout is set. update() and deleteRecord() ready
 * the tables, list the files and begin, then hand over to updateInTransaction() or
 * deleteInTransaction(), which can recurse into a child's own manager. Children are found by
 * priming the child's key with the parent's linking values and stepping until a record no longer
 * matches. Relations are registered on first need, and m_walking keeps opening and closing from
 * running round a circle of tables.
 */
#include "platform/framework/files/RelationManager.h"

#include "platform/framework/files/Transaction.h"
#include "platform/framework/messages/FailureMessages.h"
#include "platform/framework/messages/MessageIds.h"
#include "platform/runtime/Cp1252.h"

#include <QScopedValueRollback>

#include <algorithm>

namespace fw {

namespace {

// Sets the child's key fields to the parent's linking values (old or new),
// the rest of the key to its lowest values, and positions the child there.
void positionChildren(const RelationManager::Relation &rel, FileManager &parent, const QByteArray &parentImage)
{
    FileManager &child = rel.related->Me();
    const drv::KeyDef &key = child.Table().keys[rel.key];
    // Key definitions count fields from 0 and Field() from 1, hence the + 1. This loop must come
    // before the links are assigned, or it would wipe them.
    for (int f : key.fields)
        child.Field(f + 1).setLowest();
    // data() on a copy gives a writable pointer while the caller's image stays untouched.
    QByteArray image = parentImage;
    for (const auto &[mine, theirs] : rel.links)
        child.Field(theirs).assign(whatField(image.data(), parent.Table(), mine).text());
    child.setKeyFrom(rel.key);
}

// Tells whether the record now in the child's buffer still belongs to the parent image; the walks
// use it to notice the end of the parent's children. Values compare as the key orders them, so
// "ab" and "AB" match only under a case-insensitive key.
bool childMatches(const RelationManager::Relation &rel, FileManager &parent, const QByteArray &parentImage)
{
    QByteArray image = parentImage;
    for (const auto &[mine, theirs] : rel.links) {
        const FieldRef p = whatField(image.data(), parent.Table(), mine);
        const FieldRef c = rel.related->Me().Field(theirs);
        const drv::KeyDef &key = rel.related->Me().Table().keys[rel.key];
        const QByteArray a = key.noCase ? cp1252::upper(p.text()) : p.text();
        const QByteArray b = key.noCase ? cp1252::upper(c.text()) : c.text();
        if (a != b)
            return false;
    }
    return true;
}

// Makes ready, for the length of a walk, every table the walk may reach:
// the children and the parents that a child's validation looks up. They are
// announced when nobody opened them, and opened before a transaction starts,
// since a table file cannot join a transaction once it is under way.
class RelatedInUse {
public:
    explicit RelatedInUse(RelationManager &root)
    {
        std::vector<RelationManager *> reached{&root};
        // The list grows while it is walked, so it is indexed rather than iterated: push_back may
        // move its storage. The search before adding makes circles end: if A relates to B and B to
        // A, the list stops at A and B.
        for (std::size_t i = 0; i < reached.size(); ++i) {
            for (const RelationManager::Relation &rel : reached[i]->relations()) {
                if (std::find(reached.begin(), reached.end(), rel.related) == reached.end())
                    reached.push_back(rel.related);
            }
        }
        // Starts at 1 because the root is already in use: update() and deleteRecord() call
        // UseFile() on it first.
        for (std::size_t i = 1; i < reached.size(); ++i) {
            FileManager &file = reached[i]->Me();
            // Only files opened here are remembered, so the destructor leaves alone those that
            // somebody else holds open.
            if (!file.isOpened()) {
                file.open();
                m_opened.push_back(&file);
            }
            file.UseFile();
        }
    }
    ~RelatedInUse()
    {
        for (FileManager *f : m_opened)
            f->close();
    }
    RelatedInUse(const RelatedInUse &) = delete;
    RelatedInUse &operator=(const RelatedInUse &) = delete;

private:
    std::vector<FileManager *> m_opened;
};

} // namespace

RelationManager::~RelationManager() = default;

void RelationManager::Init(FileManager &file, bool useLogout)
{
    m_me = &file;
    UseLogout = useLogout;
}

void RelationManager::Kill()
{
    m_relations.clear();
    // Resetting the flag lets the next ensureRelations() register the relations again.
    m_relationsAdded = false;
    m_opened = 0;
}

void RelationManager::DeferedAddRelations() { }

void RelationManager::ensureRelations()
{
    if (!m_relationsAdded) {
        // Set before the call, so that a relations() call made during registration does not start
        // it a second time.
        m_relationsAdded = true;
        DeferedAddRelations();
    }
}

const std::vector<RelationManager::Relation> &RelationManager::relations()
{
    ensureRelations();
    return m_relations;
}

void RelationManager::AddRelation(RelationManager &related, RI onUpdate, RI onDelete, int relatedKey)
{
    // The links start empty; the AddRelationLink() calls that follow fill them in, so they must
    // come before the next AddRelation().
    m_relations.push_back({&related, true, onUpdate, onDelete, relatedKey, {}});
}

void RelationManager::AddRelation(RelationManager &related)
{
    // With oneToMany false and both rules None, updates and deletes pass this relation by, but it
    // is still followed when related tables are opened. The key of -1 is not used for positioning.
    m_relations.push_back({&related, false, RI::None, RI::None, -1, {}});
}

void RelationManager::AddRelationLink(int thisField, int relatedField)
{
    if (!m_relations.empty())
        m_relations.back().links.emplace_back(thisField, relatedField);
}

Level RelationManager::open()
{
    ensureRelations();
    if (Level l = m_me->open(); l != Benign)
        return l;
    // Counted only after the table itself has opened, so a failed open() needs no matching
    // close(). The related tables are opened on the first open alone.
    ++m_opened;
    if (m_opened == 1 && m_openRelated)
        return openRelated();
    return Benign;
}

Level RelationManager::openRelated()
{
    if (m_walking)
        return Benign;
    // Marks this manager as busy until the function is left. If A opens B and B lists A in turn, B
    // finds A walking and skips it.
    const QScopedValueRollback walking(m_walking, true);
    Level result = Benign;
    for (Relation &rel : m_relations) {
        if (!rel.related->m_walking) {
            // Handing the flag on makes the opening reach the related table's own relations too.
            rel.related->SetOpenRelated(true);
            if (Level l = rel.related->open(); l != Benign)
                result = l;
        }
    }
    return result;
}

Level RelationManager::close()
{
    if (m_opened == 0)
        return Benign;
    // The related tables follow only when the count reaches 0, mirroring open(); the table itself
    // is closed on each counted call.
    if (--m_opened == 0 && m_openRelated)
        closeRelated();
    return m_me->close();
}

Level RelationManager::closeRelated()
{
    if (m_walking)
        return Benign;
    const QScopedValueRollback walking(m_walking, true);
    for (Relation &rel : m_relations) {
        if (rel.related->isOpen() && !rel.related->m_walking)
            rel.related->close();
    }
    return Benign;
}

bool RelationManager::linksChanged(const Relation &rel) const
{
    // The image as read holds the old values. When it is empty there is nothing to compare with,
    // so no link counts as changed.
    QByteArray before = m_me->asRead();
    if (before.isEmpty())
        return false;
    for (const auto &[mine, theirs] : rel.links) {
        (void)theirs;
        if (!whatField(before.data(), m_me->Table(), mine).sameValue(m_me->Field(mine)))
            return true;
    }
    return false;
}

std::vector<drv::KeyedFile *> RelationManager::transactionFiles(bool forDelete)
{
    // This table's own file is always first, so a result of size 1 tells the callers that no
    // related file takes part.
    std::vector<drv::KeyedFile *> files{&m_me->file()};
    for (const Relation &rel : relations()) {
        if (!rel.oneToMany)
            continue;
        const RI rule = forDelete ? rel.onDelete : rel.onUpdate;
        if (rule == RI::None)
            continue;
        // A delete concerns every child relation with a rule, an update only those whose linking
        // values differ from the record as read.
        if (forDelete || linksChanged(rel))
            files.push_back(&rel.related->Me().file());
    }
    return files;
}

Level RelationManager::begin(Transaction &transaction, const std::vector<drv::KeyedFile *> &files)
{
    for (drv::KeyedFile *f : files) {
        for (const Relation &rel : m_relations) {
            if (&rel.related->Me().file() == f && rel.related->Me().UseFile() != Benign)
                return Notify;
        }
    }
    // The timeout is kept in seconds and passed in milliseconds: the default of 2 becomes 2000.
    const drv::Result r = transaction.begin(files, LogoutTimeoutSeconds * 1000);
    if (!r) {
        m_me->SetErrors(r);
        return m_me->Throw(failureMessage(TableOperation::Transaction, r));
    }
    return Benign;
}

bool RelationManager::hasChildren(const Relation &rel, bool useOldValues)
{
    FileManager &child = rel.related->Me();
    // The probe moves the child's file and overwrites its buffer, so its state is saved here and
    // put back before returning.
    const FileManager::State saved = child.SaveFile();
    const QByteArray parent = useOldValues && !m_me->asRead().isEmpty() ? m_me->asRead() : m_me->saveBuffer();
    positionChildren(rel, *m_me, parent);
    // One step is enough: the key is primed with its lowest values under the link, so the first
    // record read either belongs to the parent or shows that none does.
    const bool found = child.tryNext() == Benign && childMatches(rel, *m_me, parent);
    child.RestoreFile(saved);
    return found;
}

// Rewrites the children that carry the parent's old linking values.
Level RelationManager::cascadeUpdate(const Relation &rel, const QByteArray &oldParent, const QByteArray &newParent)
{
    FileManager &child = rel.related->Me();
    // Collect first: rewriting a child moves it in the very key being walked.
    std::vector<drv::RecordPosition> children;
    positionChildren(rel, *m_me, oldParent);
    while (child.tryNext() == Benign && childMatches(rel, *m_me, oldParent))
        children.push_back(child.position());
    QByteArray parent = newParent;
    for (drv::RecordPosition pos : children) {
        // Each child is read afresh by position, since the collecting walk left a different record
        // in the buffer.
        if (Level l = child.Fetch(pos); l != Benign)
            return l;
        for (const auto &[mine, theirs] : rel.links) {
            if (rel.onUpdate == RI::Clear)
                child.Field(theirs).clear();
            else
                child.Field(theirs).assign(whatField(parent.data(), m_me->Table(), mine).text());
        }
        // Goes through the child's own manager, so a linking field that changes here is passed on
        // to the child's children in turn. A failure ends the loop and is left to update() to
        // handle.
        if (Level l = rel.related->updateInTransaction(); l != Benign)
            return l;
    }
    return Benign;
}

Level RelationManager::updateInTransaction()
{
    // The old image and the list of changed relations are taken before the write, because
    // cascadeUpdate() needs the old linking values afterwards to find the children.
    const QByteArray before = m_me->asRead();
    std::vector<const Relation *> changed;
    for (const Relation &rel : relations()) {
        if (rel.oneToMany && rel.onUpdate != RI::None && linksChanged(rel))
            changed.push_back(&rel);
    }
    // Every Restrict rule is checked before this record is written, so a refusal here has changed
    // nothing in its table.
    for (const Relation *rel : changed) {
        if (rel->onUpdate == RI::Restrict && hasChildren(*rel, true)) {
            // The links go back to what they were.
            QByteArray old = before;
            for (const auto &link : rel->links)
                m_me->Field(link.first).assign(whatField(old.data(), m_me->Table(), link.first).text());
            m_me->errors().SetFile(rel->related->Me().getName());
            return m_me->errors().throwCaptured(Msg::ChangeBlocked);
        }
    }
    // The parent goes first, so that the children's own validation finds it.
    if (Level l = m_me->update(); l != Benign)
        return l;
    const QByteArray after = m_me->saveBuffer();
    // A Restrict relation can be in this list too, but only when it had no children, so its
    // cascade collects nothing.
    for (const Relation *rel : changed) {
        if (Level l = cascadeUpdate(*rel, before, after); l != Benign)
            return l;
    }
    return Benign;
}

Level RelationManager::update()
{
    if (Level l = m_me->UseFile(); l != Benign)
        return l;
    // Declared before the transaction and so destroyed after it: a rollback on leaving still finds
    // the files open.
    const RelatedInUse related(*this);
    const std::vector<drv::KeyedFile *> files = transactionFiles(false);
    if (files.size() == 1 || !UseLogout)
        return updateInTransaction();
    Transaction transaction(m_me->Session());
    if (Level l = begin(transaction, files); l != Benign)
        return l;
    Level l = updateInTransaction();
    if (l == Benign) {
        const drv::Result r = transaction.commit();
        if (r)
            return Benign;
        m_me->SetErrors(r);
        l = m_me->Throw(failureMessage(TableOperation::Update));
    }
    // Done here rather than left to the destructor, because the fetch below must read the restored
    // record. After a failed commit it does nothing, as the transaction is already ended.
    transaction.rollback();
    // The stored record is the old one again; the user's edits stay in the buffer.
    const QByteArray edited = m_me->saveBuffer();
    m_me->tryFetch(m_me->position());
    m_me->restoreBuffer(edited);
    return l;
}

Level RelationManager::deleteInTransaction()
{
    // Children are dealt with before their parent is deleted, the reverse of
    // updateInTransaction(), where the parent is written first.
    for (const Relation &rel : relations()) {
        if (!rel.oneToMany || rel.onDelete == RI::None)
            continue;
        if (rel.onDelete == RI::Restrict) {
            // The stored record is the one that goes, whatever the buffer holds now.
            if (hasChildren(rel, true)) {
                m_me->errors().SetFile(rel.related->Me().getName());
                return m_me->errors().throwCaptured(Msg::DeleteBlocked);
            }
            continue;
        }
        FileManager &child = rel.related->Me();
        // The image as read is preferred, so that an edited linking field in the buffer cannot
        // lead to another parent's children.
        const QByteArray parent = m_me->asRead().isEmpty() ? m_me->saveBuffer() : m_me->asRead();
        std::vector<drv::RecordPosition> children;
        positionChildren(rel, *m_me, parent);
        while (child.tryNext() == Benign && childMatches(rel, *m_me, parent))
            children.push_back(child.position());
        // The positions were collected first, because deleting or clearing a child takes it out of
        // the key range being walked.
        for (drv::RecordPosition pos : children) {
            if (Level l = child.Fetch(pos); l != Benign)
                return l;
            Level l = Benign;
            if (rel.onDelete == RI::Cascade) {
                // Recursion applies the child's own delete rules, so a Restrict further down can
                // still refuse the whole delete.
                l = rel.related->deleteInTransaction();
            } else {
                for (const auto &link : rel.links)
                    child.Field(link.second).clear();
                l = child.update();
            }
            if (l != Benign)
                return l;
        }
    }
    return m_me->deleteRecord();
}

Level RelationManager::deleteRecord(bool ask)
{
    if (Level l = m_me->UseFile(); l != Benign)
        return l;
    // The question comes before related tables are opened or a transaction begins, so nobody's
    // locks wait on the user's answer.
    if (ask && m_me->errors().Throw(Msg::AskDelete) != Benign)
        return Cancel;
    const RelatedInUse related(*this);
    const std::vector<drv::KeyedFile *> files = transactionFiles(true);
    if (files.size() == 1 || !UseLogout)
        return deleteInTransaction();
    Transaction transaction(m_me->Session());
    if (Level l = begin(transaction, files); l != Benign)
        return l;
    // Returning is enough to undo the work: the transaction's destructor rolls it back, and no
    // record has to be read again as in update().
    if (const Level l = deleteInTransaction(); l != Benign)
        return l;
    if (const drv::Result r = transaction.commit(); !r) {
        m_me->SetErrors(r);
        return m_me->Throw(failureMessage(TableOperation::Delete));
    }
    return Benign;
}

Level RelationManager::cancelAutoInc()
{
    // Without a record added by priming there is nothing to take back, and that counts as success.
    if (!m_me->primedRecordAdded())
        return Benign;
    return m_me->cancelAutoInc();
}

} // namespace fw
