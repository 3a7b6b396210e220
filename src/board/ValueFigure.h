#pragma once
// A value part becomes a figure: a one-arrow wire drawn with the current pen, carrying its old look
// as a locked child.  Function and store parts made from typed text are such figures.
namespace tallisk {

class TObj;
class TQzExeDM;

TObj& ValuePartToPenFigure(TQzExeDM& engine, TObj& part);

}  // namespace tallisk
