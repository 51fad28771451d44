// Documents from outside: missing and misplaced lists, elements without
// classes or creators, wrong part counts, huge counts and broken XML load to
// null or to a sound document, and leave no heap block behind.
#include "graphics/recorder/document_xml.h"
#include "graphics/recorder/domain.h"
#include "tests/graphics/recorder/recorder_support.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::Graphics::Recorder;
using namespace Malvor::TestSupport;

namespace {

// Saving writes this same line first, as the comparison in
// MissingListsLoadAsEmptyListsAndAreSavedAgain shows. Some tests leave it out on purpose, and
// those texts load without it.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The text goes in exactly as given, with no declaration added. The local reference to the stream
// ends on return, while the document lives on.
IPtr<Document> load(const std::string& text) {
  IPtr<Core::MemoryStreamBase<>> stream = streamOf(text);
  return loadDocument(stream.get());
}

std::string save(const Document& document) {
  IPtr<Core::MemoryStreamBase<>> stream(new Core::MemoryStreamBase<>);
  saveDocument(stream.get(), document);
  return textOf(*stream);
}

// These eight lists and the document itself are the nine objects that
// ADocumentBuiltAndReleasedLeavesNothing counts on.
bool allListsPresent(const Document& d) {
  return d.commands && d.fonts && d.bitmaps && d.graphicsPaths && d.gradients && d.fastLines && d.fastRects &&
         d.lineStyles;
}

// Loads text twice (the first load makes what the library keeps for the
// process) and answers whether the second one, once its result is gone,
// left as many heap blocks as there were before it.
bool loadLeavesNothing(const std::string& text) {
  load(text);
  // Taken after the warm-up document is gone: the unused result of load is released at the end of
  // its own statement. The braces on the next line do the same for the second document before the
  // final count.
  const int64 before = liveHeapBlocks();
  { IPtr<Document> document = load(text); }
  return liveHeapBlocks() == before;
}

// A command of another class makes the dynamic_cast to a reference throw std::bad_cast, so a wrong
// type fails the test instead of being read as C. The index is passed straight on and must be
// below the number of commands.
template <class C>
C& commandAt(const Document& document, uint32 index) {
  return dynamic_cast<C&>(*document.commands->items[index]);
}

}  // namespace

// Several of these texts break only after sound content: the one ending in an Extra element holds
// a whole valid document first. The loader must therefore drop what it has already built and
// answer null, and the heap count shows that the dropped part is released.
TEST(HostileRecording, BrokenXmlLoadsAsNull) {
  const char* const broken[] = {
      "",
      "   ",
      "not xml at all",
      "<DrawRecordingPol>",
      "<DrawRecordingPol><CommandList><DrawLine end=\"1,2\"></CommandList></DrawRecordingPol>",
      "<DrawRecordingPol><CommandList><DrawLine end=\"1,2\" /></CommandList></DrawRecordingPol><Extra/>",
      "<DrawRecordingPol size=\"1,2\" size=\"3,4\" />",
      "<DrawRecordingPol><CommandList><DrawLine end=\"1,2 /></CommandList></DrawRecordingPol>",
      "\xEF\xBB\xBF<DrawRecordingPol>\xFF\xFE</DrawRecordingPol>",
  };
  for (const char* text : broken) {
    EXPECT_FALSE(load(text)) << text;
    EXPECT_TRUE(loadLeavesNothing(text)) << text;
  }
  EXPECT_FALSE(loadDocument(nullptr));
}

// The declaration alone is enough for refusal: the first text declares no entities, the second
// uses one, and the third nests them, so that b would expand to four copies of a. None of them may
// reach the attributes.
TEST(HostileRecording, ADocumentTypeDeclarationLoadsAsNull) {
  const char* const declared[] = {
      "<!DOCTYPE DrawRecordingPol><DrawRecordingPol />",
      "<!DOCTYPE DrawRecordingPol [<!ENTITY w \"10,20\">]><DrawRecordingPol size=\"&w;\" />",
      "<!DOCTYPE DrawRecordingPol [<!ENTITY a \"1,\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
      "<DrawRecordingPol><CommandList><DrawLine end=\"&b;\" /></CommandList></DrawRecordingPol>",
  };
  for (const char* text : declared) {
    EXPECT_FALSE(load(kDeclaration + text)) << text;
    EXPECT_TRUE(loadLeavesNothing(kDeclaration + text)) << text;
  }
  // The counterpart without a document type: the same kind of root with a plain size loads, so the
  // refusals above come from the declaration and not from the rest of the text.
  EXPECT_TRUE(load(kDeclaration + "<DrawRecordingPol size=\"10,20\" />"));
}

// The root itself must be the document element, spelled in the same case. An unknown element is
// looked through inside a document, but not around one, so the Wrapper text gives null although a
// complete document lies within it.
TEST(HostileRecording, ARootThatIsNoDocumentLoadsAsNull) {
  const char* const roots[] = {
      "<FontList><Font name=\"Arial\" /></FontList>",
      "<DrawLine end=\"1,2\" />",
      "<Object />",
      "<Command><DrawRecordingPol /></Command>",
      "<Wrapper><DrawRecordingPol><CommandList /></DrawRecordingPol></Wrapper>",
      "<drawrecordingpol />",
  };
  for (const char* text : roots) {
    EXPECT_FALSE(load(kDeclaration + text)) << text;
    EXPECT_TRUE(loadLeavesNothing(kDeclaration + text)) << text;
  }
}

TEST(HostileRecording, MissingListsLoadAsEmptyListsAndAreSavedAgain) {
  const std::string text = kDeclaration + "<DrawRecordingPol size=\"10,20\"><CommandList><DrawLine end=\"1,2\" /></CommandList></DrawRecordingPol>";
  IPtr<Document> document = load(text);
  ASSERT_TRUE(document);
  EXPECT_TRUE(allListsPresent(*document));
  EXPECT_EQ(document->commands->getCount(), 1u);
  EXPECT_EQ(document->fonts->getCount(), 0u);
  // A list the loader had to add itself must be tied to the document just like one that was read.
  EXPECT_EQ(document->lineStyles->getParent(), document.get());
  EXPECT_EQ(document->size, (Geometry::VSize<double>{10, 20}));
  // Saving uses a fixed order with the commands last, whatever was in the text, and writes empty
  // lists as empty elements. The line's start was never given and is at its default, so it is not
  // written.
  EXPECT_EQ(save(*document),
            kDeclaration +
                "<DrawRecordingPol size=\"10,20\">\n\t<FontList />\n\t<FastLinesList />\n\t<BitmapList />\n"
                "\t<GraphicsPathList />\n\t<GradientList />\n\t<FastRectsList />\n\t<LineStyleList />\n"
                "\t<CommandList>\n\t\t<DrawLine end=\"1,2\" />\n\t</CommandList>\n</DrawRecordingPol>\n");
  IPtr<Document> bare = load("<DrawRecordingPol/>");
  ASSERT_TRUE(bare);
  EXPECT_TRUE(allListsPresent(*bare));
  EXPECT_TRUE(loadLeavesNothing(text));
}

// Extra and Unknown are looked through, so the font and the SetPenWidth inside them count. The
// DrawRect among the fonts and the Font, FontList and document among the commands are dropped, as
// are the second CommandList with its ClearRect and the DrawLine outside any list. That leaves one
// font, one command and one line style.
TEST(HostileRecording, MisplacedElementsAreDroppedListsOutOfOrderAreKeptAndUnknownOnesAreTransparent) {
  const std::string text = kDeclaration +
                           "<DrawRecordingPol version=\"3\" color=\"1,2,3,4\" kind=\"9\">"
                           "<Extra><FontList><DrawRect mode=\"1\" /><Font name=\"A\" /></FontList></Extra>"
                           "<CommandList><Unknown><SetPenWidth width=\"3\" kind=\"0\" bogus=\"1\" /></Unknown>"
                           "<Font /><FontList /><DrawRecordingPol /></CommandList>"
                           "<CommandList><ClearRect /></CommandList>"  // a second list of one kind
                           "<LineStyleList><LineStyleDesc /></LineStyleList>"  // after the commands, kept
                           "<DrawLine end=\"5,5\" />"                          // a command outside any list
                           "</DrawRecordingPol>";
  IPtr<Document> document = load(text);
  ASSERT_TRUE(document);
  EXPECT_EQ(document->data.version, 3u);
  ASSERT_TRUE(allListsPresent(*document));
  ASSERT_EQ(document->fonts->getCount(), 1u);
  EXPECT_EQ(document->fonts->items[0]->name, "A");
  ASSERT_EQ(document->commands->getCount(), 1u);
  EXPECT_EQ(commandAt<SetPenWidth>(*document, 0).width, 3);
  // The text says kind="0", yet the kind stays that of the class, so a file cannot make a command
  // pass for another one.
  EXPECT_EQ(commandAt<SetPenWidth>(*document, 0).kind, uint32(Command::kSetPenWidth));
  EXPECT_EQ(document->lineStyles->getCount(), 1u);
  EXPECT_TRUE(loadLeavesNothing(text));
}

// Another writer may put the lists in another order, and a stray command
// beside them must not cost the lists after it.
TEST(HostileRecording, EveryListFindsItsPlaceWhateverComesBeforeIt) {
  struct Case {
    const char* children;
    uint32 fonts, lineStyles, gradients, commands;
  };
  // Where a kind of list comes twice, the first one wins, not the longer: the fourth case has one
  // font and one command although later lists hold two of each. In the last case the stray Font is
  // dropped and the empty FontList is the one taken, which gives 0 fonts.
  const Case cases[] = {
      {"<DrawRect /><FontList><Font name=\"A\" /></FontList><LineStyleList><LineStyleDesc /></LineStyleList>", 1, 1, 0, 0},
      {"<CommandList><DrawLine end=\"1,2\" /></CommandList><FontList><Font name=\"A\" /></FontList>"
       "<LineStyleList><LineStyleDesc /></LineStyleList>",
       1, 1, 0, 1},
      {"<LineStyleList><LineStyleDesc /><LineStyleDesc /></LineStyleList><DrawRect /><GradientList><Gradient />"
       "</GradientList><FontList><Font name=\"A\" /><Font name=\"B\" /></FontList>",
       2, 2, 1, 0},
      {"<CommandList><DrawLine /></CommandList><DrawLine /><FontList><Font /></FontList>"
       "<CommandList><DrawLine /><DrawLine /></CommandList><FontList><Font /><Font /></FontList>",
       1, 0, 0, 1},
      {"<Font /><LineStyleDesc /><FontList /><LineStyleList><LineStyleDesc /></LineStyleList>", 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    const std::string text = kDeclaration + "<DrawRecordingPol>" + c.children + "</DrawRecordingPol>";
    // Adds the children of the current case to any failure message below, as the checks themselves
    // do not name it.
    SCOPED_TRACE(c.children);
    IPtr<Document> document = load(text);
    ASSERT_TRUE(document);
    ASSERT_TRUE(allListsPresent(*document));
    EXPECT_EQ(document->fonts->getCount(), c.fonts);
    EXPECT_EQ(document->lineStyles->getCount(), c.lineStyles);
    EXPECT_EQ(document->gradients->getCount(), c.gradients);
    EXPECT_EQ(document->commands->getCount(), c.commands);
    EXPECT_EQ(document->fonts->getParent(), document.get());
    EXPECT_TRUE(loadLeavesNothing(text));
  }
}

// Object, Command and Resource are names the loader makes no object for, but their children still
// go to the list around them. The DrawLine and the SaveGlobalState are thus lifted out, the
// childless Command adds nothing, and the count is 2 in document order.
TEST(HostileRecording, ElementsOfClassesWithoutCreatorMakeNothing) {
  const std::string text = kDeclaration +
                           "<DrawRecordingPol><Resource /><CommandList><Object><DrawLine end=\"1,1\" /></Object>"
                           "<Command resID=\"4\" /><Resource><SaveGlobalState /></Resource></CommandList>"
                           "</DrawRecordingPol>";
  IPtr<Document> document = load(text);
  ASSERT_TRUE(document);
  ASSERT_EQ(document->commands->getCount(), 2u);
  EXPECT_EQ(document->commands->items[0]->kind, uint32(Command::kDrawLine));
  EXPECT_EQ(document->commands->items[1]->kind, uint32(Command::kSaveGlobalState));
  EXPECT_TRUE(loadLeavesNothing(text));
}

// A value with the wrong number of parts leaves its field alone: "1,2,3" for a point, "1" for the
// size, five numbers for a matrix. With the right number, reading goes part by part and stops at
// the first bad one, so "1,2,x,4" gives 1, 2, 0, 0 and the 4 is not taken.
TEST(HostileRecording, WrongPartCountsLeaveFieldsAndTheNextAttributesAreStillRead) {
  const std::string text = kDeclaration +
                           "<DrawRecordingPol size=\"1\"><CommandList>"
                           "<DrawLine start=\"1,2,3\" end=\"4\" />"
                           "<DrawRect rect=\"1,2,x,4\" mode=\"2\" />"
                           "<SetPenColor color=\"1,2,3\" />"
                           "<ConcatTransformMatrix matrix=\"2,0,0,2,0\" />"
                           "<DrawString string=\"\" rect=\",,,\" color=\"300,-1,0,0,\" alignment=\"x\" />"
                           "<FillMesh coordinates=\"1,2,,4\" />"
                           "<SetPenWidth width=\"wide\" />"
                           "</CommandList></DrawRecordingPol>";
  IPtr<Document> document = load(text);
  ASSERT_TRUE(document);
  EXPECT_EQ(document->size, (Geometry::VSize<double>{0, 0}));
  ASSERT_EQ(document->commands->getCount(), 7u);
  EXPECT_EQ(commandAt<DrawLine>(*document, 0).start, (Geometry::VPoint<double>{0, 0}));
  EXPECT_EQ(commandAt<DrawLine>(*document, 0).end, (Geometry::VPoint<double>{0, 0}));
  EXPECT_EQ(commandAt<DrawRect>(*document, 1).rect, (Geometry::VRect<double>{1, 2, 0, 0}));
  // The mode follows the bad rect in the same element, so this shows that a failed attribute does
  // not end the reading of the others.
  EXPECT_EQ(commandAt<DrawRect>(*document, 1).mode, 2);
  EXPECT_EQ(commandAt<SetPenColor>(*document, 2).color.argb, 0u);
  EXPECT_TRUE(commandAt<ConcatTransformMatrix>(*document, 3).matrix.isIdentity());
  EXPECT_EQ(commandAt<DrawString>(*document, 4).color.argb, 0u);
  EXPECT_EQ(commandAt<DrawString>(*document, 4).alignment, 0u);
  // A list of free length has no count to be checked against, so the numbers before the empty part
  // are kept and the 4 after it is lost.
  EXPECT_EQ(commandAt<FillMesh>(*document, 5).coordinates, (FloatList{1, 2}));
  EXPECT_EQ(commandAt<SetPenWidth>(*document, 6).width, 0);
  EXPECT_TRUE(loadLeavesNothing(text));
}

TEST(HostileRecording, HugeCountsSaturateAndTouchNothingBeyondTheirStorage) {
  std::string mesh;
  // The values run from 0 to 976 and start over, giving 100000 numbers with a comma before each
  // but the first.
  for (int i = 0; i < 100000; ++i) mesh += (i ? "," : "") + std::to_string(i % 977);
  const std::string text =
      kDeclaration +
      "<DrawRecordingPol><FontList><Font style=\"99999999999999999999\" resID=\"99999999999999999999999\" />"
      "</FontList><LineStyleList>"
      "<LineStyleDesc style=\"dashCount=99999999999;dashLengths=1,2,3,4,5,6,7,8,9,10,11,12,13;cap=round\" />"
      "<LineStyleDesc style=\"dashCount=-5;dashLengths=2\" />"
      "<LineStyleDesc style=\"dashLengths=1,2,3,4,5,6,7,8,9,10,11,12;dashCount=1000000\" />"
      "</LineStyleList><CommandList><SetPenColor color=\"-99999999999999,99999999999999,256,511\" />"
      "<SetLineStyle styleID=\"-1\" /><FillMesh coordinates=\"" + mesh + "\" />"
      "</CommandList></DrawRecordingPol>";
  IPtr<Document> document = load(text);
  ASSERT_TRUE(document);
  const Font& font = *document->fonts->items[0];
  // Numbers too large for their field stop at its maximum instead of wrapping: int32 for the
  // style, uint64 for the resID.
  EXPECT_EQ(font.style, std::numeric_limits<int32>::max());
  EXPECT_EQ(font.resID, std::numeric_limits<uint64>::max());
  ASSERT_EQ(document->lineStyles->getCount(), 3u);
  const LineStyle& saturated = document->lineStyles->items[0]->style;
  EXPECT_EQ(saturated.dashCount, 0xFFFFFFFFu);
  // Index 11 is the last of the twelve places for lengths; the text offers thirteen.
  EXPECT_EQ(saturated.dashLengths[11], 12);
  EXPECT_EQ(saturated.cap, 0);  // the reading stopped at the 13th length
  // A negative count is not clamped but wraps, so -5 becomes 4294967291. The styleID of -1 below
  // reads as 0 instead. Code that walks dashLengths must therefore bound the count itself.
  EXPECT_EQ(document->lineStyles->items[1]->style.dashCount, uint32(-5));
  EXPECT_EQ(document->lineStyles->items[2]->style.dashCount, 1000000u);
  // Colour parts saturate as int32 and then only their low byte counts: the minimum 0x80000000
  // gives 00, the maximum 0x7FFFFFFF gives FF, 256 gives 00 and 511 gives FF.
  EXPECT_EQ(commandAt<SetPenColor>(*document, 0).color.argb, 0xFF00FF00u);
  EXPECT_EQ(commandAt<SetLineStyle>(*document, 1).styleID, 0u);
  EXPECT_EQ(commandAt<FillMesh>(*document, 2).coordinates.size(), 100000u);
  // Saving writes the counts as read and never more than twelve lengths;
  // what is saved loads back to the same document.
  const std::string saved = save(*document);
  // The third style had its lengths before its count; saving puts the count first. The closing
  // quote in the search text proves that nothing follows the twelfth length.
  EXPECT_NE(saved.find("dashCount=1000000;dashLengths=1,2,3,4,5,6,7,8,9,10,11,12\""), std::string::npos);
  IPtr<Document> again = load(saved);
  ASSERT_TRUE(again);
  std::string why;
  EXPECT_TRUE(treesEqual(*document, *again, why)) << why;
  // Saving the reloaded document must give the same bytes, so a difference that the tree
  // comparison might not notice would still show up here.
  EXPECT_EQ(save(*again), saved);
  EXPECT_TRUE(loadLeavesNothing(text));
}

// Covers both directions: non-finite values set in code must be written as inf, -inf and nan and
// be read back, and a number too large for a double must turn into infinity on reading.
TEST(HostileRecording, AnEmptyOrNonFiniteValueRoundTrips) {
  IPtr<Document> document = createDocument();
  IPtr<DrawLine> line(static_cast<DrawLine*>(Domain::get().createByName("DrawLine")));
  line->start = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  line->end = {std::nan(""), 1};
  document->commands->add(IPtr<Command>(line));
  const std::string saved = save(*document);
  EXPECT_NE(saved.find("<DrawLine start=\"inf,-inf\" end=\"nan,1\" />"), std::string::npos);
  IPtr<Document> loaded = load(saved);
  ASSERT_TRUE(loaded);
  // Refers into loaded, which has to stay alive until the checks at the end of the test.
  const DrawLine& back = commandAt<DrawLine>(*loaded, 0);
  // A double field beyond the range reads as infinity and is written so.
  IPtr<Document> wide = load("<DrawRecordingPol><CommandList><SetPenWidth width=\"1e999\" /></CommandList></DrawRecordingPol>");
  ASSERT_TRUE(wide);
  EXPECT_EQ(commandAt<SetPenWidth>(*wide, 0).width, std::numeric_limits<double>::infinity());
  EXPECT_NE(save(*wide).find("<SetPenWidth width=\"inf\" />"), std::string::npos);
  EXPECT_EQ(back.start.x, std::numeric_limits<double>::infinity());
  EXPECT_EQ(back.start.y, -std::numeric_limits<double>::infinity());
  // NaN is unequal to itself, so EXPECT_EQ could never pass here.
  EXPECT_TRUE(std::isnan(back.end.x));
  EXPECT_EQ(back.end.y, 1);
}

TEST(HostileRecording, ADocumentBuiltAndReleasedLeavesNothing) {
  load(save(*createDocument()));  // what the first save and load make for the process
  const int64 before = liveHeapBlocks();
  {
    IPtr<Document> document = createDocument();
    IPtr<Document> loaded = load(save(*document));
    EXPECT_TRUE(loaded);
    // Both documents are still alive at this point. The check is a lower bound because an object
    // may own further blocks, while the one after the scope asks for exact equality.
    EXPECT_GE(liveHeapBlocks(), before + 18);  // counted: two documents of nine objects each
  }
  EXPECT_EQ(liveHeapBlocks(), before);
}

// The loader keeps a pointsUsed of 7 without complaint, so code that walks the segments cannot
// take for granted that the value lies between 1 and 3.
TEST(HostileRecording, PathSegmentsOfUnknownShapeStayAsRead) {
  IPtr<Document> document = load(
      "<DrawRecordingPol><GraphicsPathList><GraphicsPath><Figure><GraphicsPathLine to=\"1,1\" pointsUsed=\"7\" />"
      "</Figure></GraphicsPath></GraphicsPathList></DrawRecordingPol>");
  ASSERT_TRUE(document);
  ASSERT_EQ(document->graphicsPaths->getCount(), 1u);
  const GraphicsPath& path = *document->graphicsPaths->items[0];
  ASSERT_EQ(path.figures.size(), 1u);
  ASSERT_EQ(path.figures[0]->lines.size(), 1u);
  EXPECT_EQ(path.figures[0]->lines[0]->pointsUsed, 7u);
  // Parent pointers must lead from the segment to its figure and from the figure to its path, as
  // they do in a document built by hand.
  EXPECT_EQ(path.figures[0]->lines[0]->getParent(), path.figures[0].get());
  EXPECT_EQ(path.figures[0]->getParent(), &path);
}
