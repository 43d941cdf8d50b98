/*
 * Keeps a module's commands as text and compiles them into a node tree, either when a declaration
 * is parsed or at the first call. A declaration passes FCCmdAction twice: once with the name
 * alone, then with the statements, which become Body. TCmdNode runs that Body, first calling
 * CompileCmd when there is none. Compiling and CommandBeingDeclared link the two passes, and
 * Running keeps Deactivate from freeing a tree in use.
 */
#include "core/objects/KCmd.h"

#include "core/KContext.h"
#include "core/parse/KExec.h"
#include "core/nodes/KNodes_Decl.h"
#include "core/errors/KStackGuard.h"
#include "core/texts/Utils_str.h"

namespace kv {

Cmd::~Cmd() { delete Body; }

void Cmd::Activate()
{
    TModlObj::Activate();
    Running = false;
    Compiling = false;
}

void Cmd::Assign(const TModlObj& src)
{
    if (typeid(src) != typeid(Cmd)) return;
    Text = static_cast<const Cmd&>(src).Text;
    TModlObj::Assign(src);
}

// Only the text is copied. The clone starts with a null Body and compiles its own at its first
// call.
TModlObj* Cmd::Clone(Modl* owner) const
{
    auto* c = new Cmd(owner);
    CloneBaseInto(*c);
    c->Text = Text;
    return c;
}

void Cmd::SaveToFile(TStreamWriter& w) const
{
    WriteByte(w, 'o');
    WriteString(w, Name());
    WriteString(w, Text);
}

void Cmd::LoadFromBuffer(TLoadBuffer& b)
{
    TModlObj::LoadFromBuffer(b); // the name
    Text = b.ReadString();
}

void Cmd::Deactivate()
{
    // Checked before Body is freed, because a running command is still executing inside that tree.
    if (Running) {
        Kv().Err.ErrorName = Name();
        RaiseError(std::string(), 1, kErrDeleteRunningCommand);
    }
    delete Body;
    Body = nullptr;
    TModlObj::Deactivate();
}

void Cmd::SetName(const std::string& name)
{
    const std::string& old = Name();
    // The text begins with the name, so the old name's length is cut off and replaced: renaming
    // "ab" to "xyz" turns "ab..." into "xyz...".
    if (!Text.empty()) Text.replace(0, std::min(old.size(), Text.size()), name);
    TModlObj::SetName(name);
}

void CompileCmd(Cmd& c)
{
    // A copy, since FCCmdAction assigns c.Text while this text is being parsed.
    const std::string text = c.Text;
    if (text.empty()) return;
    TModuleScope scope(c.Owner());
    c.Compiling = true;
    // Clears the flag on every way out, including an exception from the parser.
    struct TReset {
        Cmd& c;
        ~TReset() { c.Compiling = false; }
    } reset{c};
    const int pos = CompileDeclarationText(text);
    // A position within the text means parsing stopped early: with 10 characters, 11 is complete,
    // while 8 raises the error at 7.
    if (pos <= static_cast<int>(text.size())) RaiseError(text, pos - 1, kErrLeftOver);
}

void TCmdNode::Execute()
{
    TInterpreter& kv = Kv();
    if (depth_ > kv.MaxRecursionDepth) {
        kv.Err.RangeLow = kv.MaxRecursionDepth;
        RaiseError(Text(), position_, kErrRecursion);
    }
    TNestedCall call(Text(), position_, true);
    auto* c = static_cast<Cmd*>(static_cast<TModlObj*>(Child(0)->GetRef()));
    if (!c->Body) {
        CompileCmd(*c);
        if (kv.Err.ErrorPos > 0) RaisePending();
        if (!c->Body) return; // a command without text does nothing
    }
    Modl* saved = kv.CurrentModule;
    kv.CurrentModule = c->Owner();
    ++depth_;
    // In a recursive call the flag is already true and must stay so when the inner run ends, as
    // the outer one is still in Body.
    const bool wasRunning = c->Running;
    c->Running = true;
    auto restore = [&] {
        kv.CurrentModule = saved;
        --depth_;
        c->Running = wasRunning;
    };
    try {
        c->Body->Execute();
    } catch (const EReturnSignal&) {
        // A return ends this command only, so the signal stops here and the error position is
        // cleared.
        restore();
        kv.Err.ErrorPos = 0;
        return;
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

bool FindCommand(Modl* m, const std::string& name, Cmd*& out)
{
    out = nullptr;
    if (!m) return false;
    std::vector<TModlObj*> undefined;
    out = dynamic_cast<Cmd*>(m->FindAllByName(name, undefined));
    return out != nullptr;
}

namespace {

Cmd* CommandForDeclaration(const std::string& name, const std::string& source, int pos)
{
    return ObjectForDeclaration<Cmd>(name, source, pos);
}

} // namespace

// With one child (the name) the command is declared before its body is
// parsed, so that the body can call it; with two (that declaration and the
// statements) the body is installed.
TNode* FCCmdAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n < 1 || n > 2) return nullptr;
    TInterpreter& kv = Kv();
    std::string name;
    {
        TVarDefinitionScope scope;
        ch[0]->GetString(name);
    }
    const int from = ch[0]->Position();
    if (n == 1) {
        Cmd* c = CommandForDeclaration(name, *text, from);
        // When CompileCmd started the parse, the flag is already set and CompileCmd resets it
        // itself.
        if (!c->Compiling) {
            c->Compiling = true;
            kv.CommandBeingDeclared = c;
        }
        auto* head = new TStrNode(text, from, name, p);
        delete ch[0];
        ch[0] = nullptr;
        return head;
    }
    const std::string declaration = DeclarationText(text, from, pos);
    Cmd* c = CommandForDeclaration(name, *text, from);
    if (kv.CommandBeingDeclared == c) {
        c->Compiling = false;
        kv.CommandBeingDeclared = nullptr;
    }
    // The body moves into the command; the passive node keeps the name.
    TNode* body = ch[1];
    // Taken out of the children because the node below receives only the first one.
    ch[1] = nullptr;
    c->Text = declaration;
    delete c->Body;
    c->Body = body;
    return new TNode(text, pos, ch, 1, p);
}

TNode* FCmdAction(const TSource& text, int& pos, TNode** ch, int n, const TGrammarParam& p)
{
    if (n != 1) return nullptr;
    return new TCmdNode(text, pos - 1, ch, n, p);
}

void RegisterCommandRecords()
{
    RegisterObjectTag('o', []() -> TModlObj* { return new Cmd(nullptr); });
}

TActionTable CommandActions()
{
    return {
        {"FCCmd", &FCCmdAction},
        {"FCmd", &FCmdAction},
    };
}

} // namespace kv
