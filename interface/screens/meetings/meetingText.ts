// Texts derived from a meeting for its row and its export.

const TITLE_LENGTH = 60;

// The first line of the summary, at most 60 characters, with "..." when the whole summary is
// longer than that; the fallback for an empty summary.
export function meetingRowTitle(summary: string, fallback: string): string {
  if (summary === '') return fallback;
  const firstLine = Array.from(summary.split('\n')[0]);
  const cut = firstLine.slice(0, TITLE_LENGTH).join('');
  return Array.from(summary).length > TITLE_LENGTH ? `${cut}...` : cut;
}

// The number of comma-separated names: one more than the commas.
export function attendeeCount(attendees: string): number {
  return attendees.split(',').length;
}

export function meetingsFileName(corporationName: string): string {
  return `${corporationName}_Meetings.pdf`;
}

export function meetingFileName(date: string): string {
  return `Meeting_${date}.pdf`;
}
