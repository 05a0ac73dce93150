export { MeetingsView } from './MeetingsView';
export type { MeetingsViewProps } from './MeetingsView';
