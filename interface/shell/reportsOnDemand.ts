// The PDF writer and the report generators are a large part of the script that most sessions
// never use: they load with the first report asked for, and stay loaded.
let reports: Promise<typeof import('../reports')> | undefined;

export function loadReports(): Promise<typeof import('../reports')> {
  reports ??= import('../reports');
  return reports;
}
