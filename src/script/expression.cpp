// The expression evaluator. An expression is cut into tokens in a scratch area of the engine
// (reused, so that reading an expression allocates nothing once warm) and evaluated with two
// precedence levels, which is the same as converting it to postfix order and evaluating that.
// A sign is "0 minus" at the additive level, so 2*-3 is (2*0)-3.
#include "script/expression.h"

#include "common/messages.h"
#include "host/engine.h"
#include "script/reader.h"
#include "script/script_error.h"

namespace kv {

namespace {

[[noreturn]] void ExpressionError(Engine& e) { ScriptError(e, msg::kTitleError, msg::kMsgBadExpression); }
[[noreturn]] void BracketError(Engine& e) { ScriptError(e, msg::kTitleError, msg::kMsgBracketMismatch); }

int32_t Apply(Engine& e, char op, int32_t left, int32_t right) {
  auto l = static_cast<uint32_t>(left), r = static_cast<uint32_t>(right);
  switch (op) {
    case '+': return static_cast<int32_t>(l + r);
    case '-': return static_cast<int32_t>(l - r);
    case '*': return static_cast<int32_t>(l * r);
    default: break;
  }
  if (right == 0) ScriptError(e, msg::kTitleError, msg::kMsgDivisionByZero);
  // The one quotient that does not fit wraps around like every other result.
  if (left == INT32_MIN && right == -1) return op == '/' ? INT32_MIN : 0;
  return op == '/' ? left / right : left % right;
}

}  // namespace

int32_t EvaluateExpression(Engine& e) {
  auto& s = e.script;
  auto& toks = e.exec.expr_tokens;
  auto& values = e.exec.expr_values;
  auto& levels = e.exec.expr_levels;
  const size_t tbase = toks.size(), vbase = values.size(), lbase = levels.size();
  // Nested expressions (array subscripts) stack on the same scratch vectors.
  struct Rewind {
    ExecState& x;
    size_t t, v, l;
    ~Rewind() {
      x.expr_tokens.resize(t);
      x.expr_values.resize(v);
      x.expr_levels.resize(l);
    }
  } rewind{e.exec, tbase, vbase, lbase};

  bool operand_read = false;
  int depth = 0;
  for (;;) {
    uint8_t c = SkipBlanks(e);
    if (c == 0) break;
    if (c == '(' || c == ')') {
      toks.push_back({c == '(' ? ExprToken::kOpen : ExprToken::kClose, 0, 0});
      depth += (c == '(') ? 1 : -1;
      ++s.pos;
    } else if (c == '*' || c == '+' || c == '/') {
      if (!operand_read) ExpressionError(e);
      toks.push_back({ExprToken::kOperator, static_cast<char>(c), 0});
      ++s.pos;
      operand_read = false;
    } else if (c == '-') {
      if (!operand_read) toks.push_back({ExprToken::kOperand, 0, 0});
      toks.push_back({ExprToken::kOperator, '-', 0});
      ++s.pos;
      operand_read = false;
    } else if (IsModWordAt(s, s.pos)) {
      if (!operand_read) ExpressionError(e);
      toks.push_back({ExprToken::kOperator, '%', 0});
      s.pos += 4;
      operand_read = false;
    } else if (operand_read) {
      if (depth != 0) BracketError(e);
      break;
    } else {
      int32_t v = ReadNumberTerm(e);
      toks.push_back({ExprToken::kOperand, 0, v});
      operand_read = true;
    }
  }

  // Each bracket level keeps a pending multiplicative and a pending additive operator.
  auto apply = [&](char op) {
    if (values.size() < vbase + 2) ExpressionError(e);
    int32_t right = values.back();
    values.pop_back();
    values.back() = Apply(e, op, values.back(), right);
  };
  levels.push_back({0, 0});
  for (size_t i = tbase; i < toks.size(); ++i) {
    const ExprToken t = toks[i];
    switch (t.kind) {
      case ExprToken::kOperand:
        values.push_back(t.value);
        if (levels.back().mul != 0) apply(levels.back().mul);
        break;
      case ExprToken::kOperator:
        if (t.op == '+' || t.op == '-') {
          if (levels.back().add != 0) apply(levels.back().add);
          levels.back().add = t.op;
          levels.back().mul = 0;
        } else {
          levels.back().mul = t.op;
        }
        break;
      case ExprToken::kOpen: levels.push_back({0, 0}); break;
      case ExprToken::kClose:
        if (levels.size() == lbase + 1) ExpressionError(e);
        if (levels.back().add != 0) apply(levels.back().add);
        levels.pop_back();
        if (levels.back().mul != 0) apply(levels.back().mul);
        break;
    }
  }
  // A bracket still open here was cut off by the end of the script.
  if (levels.size() != lbase + 1) BracketError(e);
  if (levels.back().add != 0) apply(levels.back().add);
  if (values.size() != vbase + 1) ExpressionError(e);
  return values.back();
}

}  // namespace kv
