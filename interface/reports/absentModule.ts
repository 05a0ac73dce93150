// Stands in for the PDF writer's optional parts that draw web pages and SVG into a document
// (html2canvas, canvg): no report uses them, and they would add some 350 kB to the bundle.
export default undefined;
